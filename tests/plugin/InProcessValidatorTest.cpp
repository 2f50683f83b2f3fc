// A plug-in validator's checks (see ValidatorChecks.h) on the processor itself, linked
// into this binary rather than loaded from a bundle: the sanitizer builds have no
// bundles, and here AddressSanitizer and UndefinedBehaviorSanitizer see every line of
// the plug-in's code, and LeakSanitizer what an instance leaves behind.

#include "ValidatorChecks.h"
#include "core/PluginProcessor.h"

using kiv::KIVRemoteProcessor;

namespace
{
std::unique_ptr<juce::AudioProcessor> makeProcessor() { return std::make_unique<KIVRemoteProcessor>(); }
} // namespace

TEST (InProcessValidator, InstancesInARowAndSideBySide)
{
    kiv::validator::instancesInARowAndSideBySide (makeProcessor);
}
TEST (InProcessValidator, EditorOpenedAndClosedRepeatedly)
{
    kiv::validator::editorOpenedAndClosedRepeatedly (makeProcessor);
}
TEST (InProcessValidator, EveryRateAndBlockSize) { kiv::validator::everyRateAndBlockSize (makeProcessor); }
TEST (InProcessValidator, ReleasedAndPreparedAgain) { kiv::validator::releasedAndPreparedAgain (makeProcessor); }
TEST (InProcessValidator, StateRestoredFromABackgroundThread)
{
    kiv::validator::stateRestoredFromABackgroundThread (makeProcessor);
}
TEST (InProcessValidator, ParametersAndBypassFromTwoThreads)
{
    kiv::validator::parametersAndBypassFromTwoThreads (makeProcessor);
}
