#pragma once

#include <atomic>

namespace kiv
{
/** The editor's width as saved with the project. Written by the editor and a project
    load on the message thread, read by a save on any thread. */
struct WindowSize
{
    std::atomic<int> width { 0 };          ///< 0: never sized in this project
    std::atomic<int> widthBeforeFit { 0 }; ///< the width FIT goes back to, 0 when not fitted
};
} // namespace kiv
