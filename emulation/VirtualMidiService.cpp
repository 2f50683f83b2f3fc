/*
 * Plays the system's MIDI devices inside one process. A write to an output port is timed, recorded
 * and handed to the listeners on the writing thread, while a message for an input goes into a
 * queue that a single delivery thread empties into the started ports. The service and its ports
 * share one Core, and each port also holds the Device it was opened on. Unplugging only marks that
 * Device, so ports and handles from an earlier plug still have something to refer to.
 */
#include "emulation/VirtualMidiService.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kiv::emulation
{
namespace
{
// One plug of a device, not the device across plugs: plugging again makes another entry. Entries
// stay in Core::devices after unplugging, so an old key still finds its counters and name.
struct Device
{
    VirtualMidiService::DeviceKey key = 0;
    bool isOutput = true;
    juce::String name, identifier; // fixed once the device is shared

    // Guarded by Core::lock.
    bool plugged = true;
    // The device can still be found by its identifier, so an attempt is counted before it fails.
    bool refuses = false;
    // Hides the identifier without erasing it, so that switching this off brings the old one back.
    bool emptyIdentifier = false;
    // Raised when a port is opened and lowered by the port's destructor; unplugging leaves it
    // alone.
    int openPorts = 0;
    int attempts = 0;

    juce::String listedIdentifier() const { return emptyIdentifier ? juce::String() : identifier; }
};

// Declared early because Core keeps pointers to input ports, while the ports' inline methods need
// the full Core.
class VirtualInputPort;
} // namespace

// State shared by the service, its ports and the delivery thread, under three mutexes. Listeners
// and input callbacks run with listenerLock or deliveryLock held and may take `lock` through calls
// such as sendToInput. So neither of those two may be taken while `lock` is held, or two threads
// could block each other.
struct VirtualMidiService::Core
{
    // Devices, the arrival record and the input queue.
    mutable std::mutex lock;
    std::vector<std::shared_ptr<Device>> devices; // in plug order, unplugged ones included
    // Starts at 1, which leaves 0 free to mean no device.
    int nextKey = 1;
    std::vector<Arrival> arrivals;

    // Output listeners: held while one is called, so removal waits for a call in progress.
    std::mutex listenerLock;
    // Tied to a name rather than a key, so it goes on hearing the device after a re-plug.
    struct Listener
    {
        int id;
        juce::String name;
        OutputListener call;
    };
    std::vector<Listener> listeners;
    int nextListenerId = 1;

    // Input delivery: held while a callback runs, so a port's stop() waits for it.
    std::mutex deliveryLock;
    // Plain pointers: each port adds itself when constructed and removes itself when destroyed,
    // both under deliveryLock, so the delivery loop does not meet a dead one.
    std::vector<VirtualInputPort*> inputPorts;

    // Guarded by lock.
    struct Pending
    {
        std::shared_ptr<Device> device;
        juce::MidiMessage message;
        double deliverAtMs = 0.0; // not before this moment (a wire takes time)
    };
    std::deque<Pending> inbox;
    // Covers the time when a message has left the queue but its callbacks are still running; an
    // empty queue alone does not mean delivered.
    bool delivering = false;
    bool quit = false;
    std::condition_variable inboxChanged, deliveredAll;

    std::atomic<int> destroyedWhileSending { 0 };

    // Moments until which a thread counts as held back (high-resolution ms).
    std::atomic<double> inputHeldUntil { 0.0 };
    std::atomic<double> writersHeldUntil { 0.0 };

    // The caller must hold `lock`, which is not recursive. Unplugged devices are found too.
    std::shared_ptr<Device> find (DeviceKey key) const
    {
        for (auto& d : devices)
            if (d->key == key)
                return d;
        return {};
    }

    // The caller must hold `lock`. With duplicate identifiers the first plugged device wins, and
    // an empty identifier matches nothing, even a device listed with an empty one.
    std::shared_ptr<Device> findOpenable (bool isOutput, const juce::String& identifier)
    {
        if (identifier.isEmpty())
            return {};
        for (auto& d : devices)
            if (d->isOutput == isOutput && d->plugged && d->listedIdentifier() == identifier)
                return d;
        return {};
    }

    juce::Array<juce::MidiDeviceInfo> list (bool isOutput) const
    {
        std::lock_guard<std::mutex> sl (lock);
        juce::Array<juce::MidiDeviceInfo> result;
        for (auto& d : devices)
            if (d->isOutput == isOutput && d->plugged)
                result.add (juce::MidiDeviceInfo (d->name, d->listedIdentifier()));
        return result;
    }

    DeviceKey plug (bool isOutput, const juce::String& name)
    {
        std::lock_guard<std::mutex> sl (lock);
        auto d = std::make_shared<Device>();
        d->key = nextKey++;
        d->isOutput = isOutput;
        d->name = name;
        // Outputs and inputs draw on one counter: an output plugged first is virtual-out-1, an
        // input plugged next is virtual-in-2.
        d->identifier = juce::String (isOutput ? "virtual-out-" : "virtual-in-") + juce::String (d->key);
        devices.push_back (d);
        return d->key;
    }

    void write (const Device& device, const unsigned char* data, int size)
    {
        // The hold is waited out before the time is taken and before any lock, so the recorded
        // arrival includes the delay and other threads are not blocked by it.
        const double heldFor = writersHeldUntil.load() - juce::Time::getMillisecondCounterHiRes();
        if (heldFor > 0.0)
            std::this_thread::sleep_for (std::chrono::microseconds ((int64_t) (heldFor * 1000.0)));

        const double t = juce::Time::getMillisecondCounterHiRes();
        if (size <= 0)
            return;

        {
            // Released before the listeners run, because they may queue input, which takes the
            // same lock.
            std::lock_guard<std::mutex> sl (lock);
            if (! device.plugged)
                return; // the cable is gone: the bytes go nowhere
            arrivals.push_back ({ t, device.key, std::vector<unsigned char> (data, data + size) });
        }

        // A listener must not add or remove listeners or write to an output of this service: each
        // needs this lock, which its own thread already holds.
        std::lock_guard<std::mutex> ll (listenerLock);
        for (auto& l : listeners)
            if (l.name == device.name)
                l.call (data, size, t);
    }

    void deliverLoop();
};

namespace
{
class VirtualOutputPort final : public MidiOutputPort
{
public:
    VirtualOutputPort (std::shared_ptr<VirtualMidiService::Core> c, std::shared_ptr<Device> d)
        : core (std::move (c)),
          device (std::move (d))
    {}

    ~VirtualOutputPort() override
    {
        // A nonzero count means a sendNow is still inside this port, so the owner has not kept
        // sending and destruction apart.
        if (busy.load() != 0)
            ++core->destroyedWhileSending;

        std::lock_guard<std::mutex> sl (core->lock);
        --device->openPorts;
    }

    void sendNow (const unsigned char* data, int size) override
    {
        ++busy;
        core->write (*device, data, size);
        --busy;
    }

    bool connected() const override
    {
        std::lock_guard<std::mutex> sl (core->lock);
        // Answers for the plug this port was opened on, so it stays false after a re-plug, even
        // under the same identifier.
        return device->plugged;
    }

private:
    std::shared_ptr<VirtualMidiService::Core> core;
    std::shared_ptr<Device> device;
    std::atomic<int> busy { 0 };
};

class VirtualInputPort final : public MidiInputPort
{
public:
    VirtualInputPort (std::shared_ptr<VirtualMidiService::Core> c, std::shared_ptr<Device> d,
                      juce::MidiInputCallback* cb)
        : core (std::move (c)),
          device (std::move (d)),
          callback (cb)
    {
        // Registered but not started: messages pass this port by until start() is called.
        std::lock_guard<std::mutex> dl (core->deliveryLock);
        core->inputPorts.push_back (this);
    }

    ~VirtualInputPort() override
    {
        {
            // Leaving the list waits for a callback in progress. The inner scope then frees
            // deliveryLock before `lock` is taken. Neither this destructor nor stop() may run
            // inside an input callback, whose thread already holds deliveryLock.
            std::lock_guard<std::mutex> dl (core->deliveryLock);
            auto& ports = core->inputPorts;
            ports.erase (std::remove (ports.begin(), ports.end(), this), ports.end());
        }
        std::lock_guard<std::mutex> sl (core->lock);
        --device->openPorts;
    }

    void start() override
    {
        std::lock_guard<std::mutex> dl (core->deliveryLock);
        started = true;
    }

    void stop() override
    {
        std::lock_guard<std::mutex> dl (core->deliveryLock); // waits for a callback in progress
        started = false;
    }

    bool connected() const override
    {
        std::lock_guard<std::mutex> sl (core->lock);
        return device->plugged;
    }

    // Called by the delivery thread with deliveryLock held.
    void deliver (const Device& from, const juce::MidiMessage& message)
    {
        // Compares the Device object itself, not its name or identifier, so a port on an old plug
        // gets nothing meant for the new one.
        if (started && &from == device.get())
            callback->handleIncomingMidiMessage (nullptr, message);
    }

private:
    std::shared_ptr<VirtualMidiService::Core> core;
    std::shared_ptr<Device> device;
    juce::MidiInputCallback* callback;
    bool started = false; // guarded by deliveryLock
};
} // namespace

// Runs on the delivery thread and holds `lock` except while it waits or delivers. Each round looks
// at the head of the queue, waits if it is not yet due, and otherwise removes it and passes it to
// the ports.
void VirtualMidiService::Core::deliverLoop()
{
    std::unique_lock<std::mutex> sl (lock);

    for (;;)
    {
        inboxChanged.wait (sl, [this] { return quit || ! inbox.empty(); });
        // Checked before the queue, so messages still waiting at shutdown are dropped.
        if (quit)
            return;

        // Messages leave in order, like bytes on one cable: a later one waits behind the head.
        const double early = std::max (inbox.front().deliverAtMs, inputHeldUntil.load())
                           - juce::Time::getMillisecondCounterHiRes();
        // The later of the two moments counts: due at 1000, held until 1005 and now 998 leaves 7
        // ms to wait.
        if (early > 0.0)
        {
            delivering = true; // the message is on its way
            // A new message or shutdown can end this wait early, so the loop starts over and works
            // out the time again. The extra microsecond makes up for the fraction lost in the
            // cast.
            inboxChanged.wait_for (sl, std::chrono::microseconds ((int64_t) (early * 1000.0) + 1));
            delivering = false;
            continue;
        }

        auto item = std::move (inbox.front());
        inbox.pop_front();
        // Decided under the lock at delivery time. An unplug after this point no longer stops the
        // message.
        const bool live = item.device->plugged;
        delivering = true;
        // Callbacks run without `lock`, so they can call back into the service, for example to
        // queue another message.
        sl.unlock();

        if (live)
        {
            // Replaces the sender's time stamp with the delivery time in seconds, as JUCE input
            // callbacks expect: 2500 ms becomes 2.5.
            item.message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            std::lock_guard<std::mutex> dl (deliveryLock);
            for (auto* port : inputPorts)
                port->deliver (*item.device, item.message);
        }

        sl.lock();
        delivering = false;
        // A callback may have queued more meanwhile, so waiters are woken only once nothing is
        // left.
        if (inbox.empty())
            deliveredAll.notify_all();
    }
}

//==============================================================================
VirtualMidiService::VirtualMidiService() : core (std::make_shared<Core>())
{
    // A plain pointer is enough, because the destructor joins this thread before the service lets
    // go of its Core.
    delivery = std::thread ([c = core.get()] { c->deliverLoop(); });
}

VirtualMidiService::~VirtualMidiService()
{
    {
        // Set under the lock so the delivery thread can't miss it between testing its condition
        // and going to sleep.
        std::lock_guard<std::mutex> sl (core->lock);
        core->quit = true;
    }
    core->inboxChanged.notify_all();
    delivery.join();
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiService::outputs() { return core->list (true); }
juce::Array<juce::MidiDeviceInfo> VirtualMidiService::inputs() { return core->list (false); }

std::unique_ptr<MidiOutputPort> VirtualMidiService::openOutput (const juce::String& identifier)
{
    std::lock_guard<std::mutex> sl (core->lock);
    auto d = core->findOpenable (true, identifier);
    if (d == nullptr)
        return {};
    // Counted once a listed device is found, so an unknown identifier leaves no trace.
    ++d->attempts;
    if (d->refuses)
        return {};
    ++d->openPorts;
    return std::make_unique<VirtualOutputPort> (core, d);
}

std::unique_ptr<MidiInputPort> VirtualMidiService::openInput (const juce::String& identifier,
                                                              juce::MidiInputCallback* callback)
{
    std::shared_ptr<Device> d;
    {
        std::lock_guard<std::mutex> sl (core->lock);
        d = core->findOpenable (false, identifier);
        if (d == nullptr || callback == nullptr)
            return {};
        ++d->attempts;
        if (d->refuses)
            return {};
        ++d->openPorts;
    }
    // Made after `lock` is released, because the port's constructor takes deliveryLock. The open
    // port is already counted by then.
    return std::make_unique<VirtualInputPort> (core, d, callback);
}

VirtualMidiService::DeviceKey VirtualMidiService::plugOutput (const juce::String& name)
{
    return core->plug (true, name);
}
VirtualMidiService::DeviceKey VirtualMidiService::plugInput (const juce::String& name)
{
    return core->plug (false, name);
}

void VirtualMidiService::unplug (DeviceKey device)
{
    std::lock_guard<std::mutex> sl (core->lock);
    if (auto d = core->find (device))
        d->plugged = false;
}

VirtualMidiService::DeviceKey VirtualMidiService::replugSameIdentifier (DeviceKey device)
{
    std::lock_guard<std::mutex> sl (core->lock);
    auto& devices = core->devices;
    auto it = std::find_if (devices.begin(), devices.end(), [device] (auto& d) { return d->key == device; });
    if (it == devices.end())
        return 0;

    auto old = *it;
    old->plugged = false;
    // A separate Device is what cuts off the old ports; setting `plugged` back to true would
    // revive them. The identifier and its hidden state carry over, while the refusal setting and
    // the counters start afresh.
    auto fresh = std::make_shared<Device>();
    fresh->key = core->nextKey++;
    fresh->isOutput = old->isOutput;
    fresh->name = old->name;
    fresh->identifier = old->identifier;
    fresh->emptyIdentifier = old->emptyIdentifier;
    // In the old one's place: the system lists it where it was.
    devices.insert (it + 1, fresh);
    return fresh->key;
}

void VirtualMidiService::unplugAll (const juce::String& name)
{
    std::lock_guard<std::mutex> sl (core->lock);
    for (auto& d : core->devices)
        if (d->name == name)
            d->plugged = false;
}

void VirtualMidiService::setRefusesToOpen (DeviceKey device, bool refuses)
{
    std::lock_guard<std::mutex> sl (core->lock);
    if (auto d = core->find (device))
        d->refuses = refuses;
}

void VirtualMidiService::setEmptyIdentifier (DeviceKey device, bool empty)
{
    std::lock_guard<std::mutex> sl (core->lock);
    if (auto d = core->find (device))
        d->emptyIdentifier = empty;
}

juce::String VirtualMidiService::identifierOf (DeviceKey device) const
{
    std::lock_guard<std::mutex> sl (core->lock);
    auto d = core->find (device);
    return d != nullptr ? d->listedIdentifier() : juce::String();
}

bool VirtualMidiService::isPlugged (DeviceKey device) const
{
    std::lock_guard<std::mutex> sl (core->lock);
    auto d = core->find (device);
    return d != nullptr && d->plugged;
}

int VirtualMidiService::openPortCount (DeviceKey device) const
{
    std::lock_guard<std::mutex> sl (core->lock);
    auto d = core->find (device);
    return d != nullptr ? d->openPorts : 0;
}

int VirtualMidiService::openAttempts (DeviceKey device) const
{
    std::lock_guard<std::mutex> sl (core->lock);
    auto d = core->find (device);
    return d != nullptr ? d->attempts : 0;
}

std::vector<VirtualMidiService::Arrival> VirtualMidiService::written() const
{
    std::lock_guard<std::mutex> sl (core->lock);
    return core->arrivals;
}

std::vector<VirtualMidiService::Arrival> VirtualMidiService::writtenTo (const juce::String& name) const
{
    std::lock_guard<std::mutex> sl (core->lock);
    std::vector<Arrival> result;
    // Looks up each record's device by key, unplugged ones included, so the result spans every
    // plug that had this name.
    for (auto& a : core->arrivals)
        if (auto d = core->find (a.device); d != nullptr && d->name == name)
            result.push_back (a);
    return result;
}

int VirtualMidiService::portsDestroyedWhileSending() const { return core->destroyedWhileSending.load(); }

void VirtualMidiService::clearWritten()
{
    std::lock_guard<std::mutex> sl (core->lock);
    // Clearing a vector keeps its capacity, so room made by reserveWritten survives.
    core->arrivals.clear();
}

void VirtualMidiService::reserveWritten (size_t n)
{
    std::lock_guard<std::mutex> sl (core->lock);
    core->arrivals.reserve (n);
}

int VirtualMidiService::addOutputListener (const juce::String& name, OutputListener listener)
{
    std::lock_guard<std::mutex> ll (core->listenerLock);
    const int id = core->nextListenerId++;
    core->listeners.push_back ({ id, name, std::move (listener) });
    return id;
}

void VirtualMidiService::removeOutputListener (int id)
{
    // Waits for a running listener call to finish, so what the listener captured can be destroyed
    // afterwards.
    std::lock_guard<std::mutex> ll (core->listenerLock);
    auto& ls = core->listeners;
    ls.erase (std::remove_if (ls.begin(), ls.end(), [id] (const Core::Listener& l) { return l.id == id; }), ls.end());
}

bool VirtualMidiService::sendToInput (const juce::String& name, const juce::MidiMessage& message)
{
    return sendToInput (name, message, 0.0);
}

void VirtualMidiService::holdInputThread (double ms)
{
    // Replaces an earlier hold rather than adding to it. The delivery loop checks this again after
    // each wait, so a message already waiting is held back too.
    core->inputHeldUntil = juce::Time::getMillisecondCounterHiRes() + ms;
}

void VirtualMidiService::holdWriters (double ms) { core->writersHeldUntil = juce::Time::getMillisecondCounterHiRes() + ms; }

bool VirtualMidiService::sendToInput (const juce::String& name, const juce::MidiMessage& message, double deliverAtMs)
{
    {
        std::lock_guard<std::mutex> sl (core->lock);
        // The queue entry keeps this exact plug: if it is unplugged before delivery, the message
        // does not move to a newer device of the same name.
        auto it = std::find_if (core->devices.begin(), core->devices.end(),
                                [&name] (auto& d) { return ! d->isOutput && d->plugged && d->name == name; });
        if (it == core->devices.end())
            return false;
        core->inbox.push_back ({ *it, message, deliverAtMs });
    }
    core->inboxChanged.notify_all();
    return true;
}

// Aims at one plug by key, which tells apart devices sharing a name. Unknown, unplugged and output
// devices are refused.
bool VirtualMidiService::sendToInput (DeviceKey device, const juce::MidiMessage& message)
{
    {
        std::lock_guard<std::mutex> sl (core->lock);
        auto d = core->find (device);
        if (d == nullptr || d->isOutput || ! d->plugged)
            return false;
        core->inbox.push_back ({ d, message, 0.0 });
    }
    core->inboxChanged.notify_all();
    return true;
}

bool VirtualMidiService::waitUntilDelivered (int timeoutMs)
{
    std::unique_lock<std::mutex> sl (core->lock);
    // Both conditions are needed, since the last message leaves the queue before its callbacks
    // run. Called from an input callback this can only time out, as `delivering` stays true until
    // that callback returns.
    return core->deliveredAll.wait_for (sl, std::chrono::milliseconds (timeoutMs),
                                        [this] { return core->inbox.empty() && ! core->delivering; });
}
} // namespace kiv::emulation
