/*
 * Sets parameters of the first three rows, turning a controller number into an event index by its
 * place in the controller list.
 */
#include "ShowcaseSettings.h"

#include "device/NameTables.h"
#include "device/Sounds.h"

#include <algorithm>

namespace demo
{
namespace
{
int soundIndexOfController (int cc)
{
    const auto& list = kiv::ccList();
    const auto it = std::find (list.begin(), list.end(), cc);
    // A controller missing from the list gets the first controller's index.
    return kiv::FirstControllerSound + (it == list.end() ? 0 : (int) (it - list.begin()));
}
} // namespace

void setUpShowcaseSettings (kiv::Parameters& parameters)
{
    auto& r = parameters.rows;
    kiv::setPlain (r[0].event, 2); // notes over two octaves
    // The array counts from 0, so this mutes step 12; steps[7] below is step 8, inside row 3's
    // range.
    kiv::setPlain (r[0].steps[11], 0);
    kiv::setPlain (r[1].event, soundIndexOfController (74)); // filter cutoff
    kiv::setPlain (r[1].mode, 3);                           // bounce
    kiv::setPlain (r[2].event, 11);                         // pitch bend, up and down
    kiv::setPlain (r[2].mode, 2);                           // backward
    kiv::setPlain (r[2].first, 5);
    kiv::setPlain (r[2].last, 12);
    kiv::setPlain (r[2].steps[7], 0);
}
} // namespace demo
