#pragma once

#include <memory>

namespace kiv
{
class KIVRemoteProcessor;
}

namespace demo
{
/** What the demo's scripted user and its keys do with a transport: a simulated DAW's
    (HostTransport), or, with --standalone, the Standalone app's own (AppTransport).
    Message thread. */
class DemoTransport
{
public:
    virtual ~DemoTransport() = default;

    virtual void start() = 0;
    virtual void setPlaying (bool shouldPlay) = 0;
    virtual bool isPlaying() const = 0;
    virtual void togglePlaying() = 0;
    virtual void setBpm (double bpm) = 0;
    virtual double getBpm() const = 0;
    /** The transport's own MIDI clock to the KIV (a DAW's clock output); the app has none. */
    virtual void setSendsClock (bool on) = 0;
};
} // namespace demo
