// The LV2 bundle hosted the way Ardour, Qtractor and jalv host it: lilv reads the
// bundle's description, the host owns a control port per parameter, runs the plug-in
// with its atom ports connected, and opens the plug-in's own UI (instance access, an X11
// parent, the idle interface), whose port writes and touches are how a host hears of a
// change the plug-in makes. No JUCE in this process: only what such a host has.
//
// Needs an X server (the UI): CTest runs it through tests/host/with_xvfb.sh.

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint32_t blockSize = 512;
constexpr double sampleRate = 48000.0;

/** The host's URID map, as every LV2 host keeps one. */
struct UridMap
{
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*> (handle)->ids;
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        const auto id = (LV2_URID) ids.size() + 1;
        ids.emplace (uri, id);
        return id;
    }

    LV2_URID_Map feature { this, &UridMap::map };
    LV2_URID operator() (const char* uri) { return map (this, uri); }
};

struct Node
{
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    LilvNode* node;
};

/** One control input port as lilv describes it. */
struct ControlPort
{
    uint32_t index = 0;
    std::string symbol, name;
    float minimum = 0, maximum = 0, defaultValue = 0;
    bool integer = false, toggled = false, enumeration = false;
    std::map<float, std::string> scalePoints;
};

struct World
{
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;

    World()
    {
        const char* bundle = std::getenv ("KIV_LV2_BUNDLE") != nullptr ? std::getenv ("KIV_LV2_BUNDLE") : KIV_LV2_BUNDLE_DIR;
        std::string uri = "file://" + std::string (bundle);
        if (uri.back() != '/')
            uri += '/';
        Node bundleNode (lilv_new_uri (world, uri.c_str()));
        lilv_world_load_bundle (world, bundleNode.node);
        Node pluginUri (lilv_new_uri (world, KIV_LV2_URI));
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri.node);
    }

    ~World() { lilv_world_free (world); }

    Node uri (const char* u) const { return Node (lilv_new_uri (world, u)); }

    std::vector<ControlPort> controlInputs() const
    {
        Node control = uri (LV2_CORE__ControlPort), input = uri (LV2_CORE__InputPort);
        Node integer = uri (LV2_CORE__integer), toggled = uri (LV2_CORE__toggled),
             enumeration = uri (LV2_CORE__enumeration), designation = uri (LV2_CORE__designation);
        std::vector<ControlPort> ports;
        const auto count = lilv_plugin_get_num_ports (plugin);
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            if (! lilv_port_is_a (plugin, port, control.node) || ! lilv_port_is_a (plugin, port, input.node))
                continue;
            // The wrapper's own switches (enabled, free-wheeling) have a designation.
            if (LilvNodes* d = lilv_port_get_value (plugin, port, designation.node))
            {
                lilv_nodes_free (d);
                continue;
            }
            ControlPort c;
            c.index = i;
            c.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
            Node name (lilv_port_get_name (plugin, port));
            c.name = lilv_node_as_string (name.node);
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range (plugin, port, &def, &min, &max);
            c.defaultValue = lilv_node_as_float (def);
            c.minimum = lilv_node_as_float (min);
            c.maximum = lilv_node_as_float (max);
            lilv_node_free (def), lilv_node_free (min), lilv_node_free (max);
            c.integer = lilv_port_has_property (plugin, port, integer.node);
            c.toggled = lilv_port_has_property (plugin, port, toggled.node);
            c.enumeration = lilv_port_has_property (plugin, port, enumeration.node);
            if (LilvScalePoints* points = lilv_port_get_scale_points (plugin, port))
            {
                LILV_FOREACH (scale_points, it, points)
                {
                    const auto* point = lilv_scale_points_get (points, it);
                    c.scalePoints[lilv_node_as_float (lilv_scale_point_get_value (point))] =
                        lilv_node_as_string (lilv_scale_point_get_label (point));
                }
                lilv_scale_points_free (points);
            }
            ports.push_back (c);
        }
        return ports;
    }
};

/** A running instance with every port connected, and, on request, its UI open. */
struct Host
{
    World& world;
    UridMap urids;
    std::vector<ControlPort> controls = world.controlInputs();
    std::vector<float> values; // the host's control port values, by parameter
    std::map<std::string, size_t> bySymbol;

    int32_t maxBlock = blockSize, minBlock = 1, sequenceSize = 65536;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::vector<const LV2_Feature*> features;

    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audio;
    std::vector<float> otherControls; // latency, free-wheeling, enabled...
    alignas (8) uint8_t atomIn[1 << 16] {};
    alignas (8) uint8_t atomOut[1 << 16] {};

    explicit Host (World& w) : world (w)
    {
        values.resize (controls.size());
        for (size_t i = 0; i < controls.size(); ++i)
        {
            values[i] = controls[i].defaultValue; // what a host starts a new instance with
            bySymbol[controls[i].symbol] = i;
        }
        const auto intType = urids (LV2_ATOM__Int);
        options = { { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
                    { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        optionsFeature.data = options.data();
        features = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = lilv_plugin_instantiate (world.plugin, sampleRate, features.data());
        if (instance == nullptr)
            return;

        Node audioPort = world.uri (LV2_CORE__AudioPort), atomPort = world.uri (LV2_ATOM__AtomPort),
             input = world.uri (LV2_CORE__InputPort);
        const auto count = lilv_plugin_get_num_ports (world.plugin);
        otherControls.resize (count, 0.0f);
        audio.resize (count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (world.plugin, i);
            if (lilv_port_is_a (world.plugin, port, audioPort.node))
            {
                audio[i].resize (blockSize);
                lilv_instance_connect_port (instance, i, audio[i].data());
            }
            else if (lilv_port_is_a (world.plugin, port, atomPort.node))
                lilv_instance_connect_port (instance, i, lilv_port_is_a (world.plugin, port, input.node) ? atomIn : atomOut);
            else if (parameterAt (i) >= 0)
                lilv_instance_connect_port (instance, i, &values[(size_t) parameterAt (i)]);
            else
            {
                LilvNode* def = nullptr;
                lilv_port_get_range (world.plugin, port, &def, nullptr, nullptr);
                otherControls[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
                lilv_node_free (def);
                lilv_instance_connect_port (instance, i, &otherControls[i]);
            }
        }
        lilv_instance_activate (instance);
    }

    ~Host()
    {
        closeUi();
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    // The plug-in's state as a host saves it with its session, and gives it back to a new
    // instance; the port values are the host's own business (it saves its ports itself).
    LilvState* saveState()
    {
        return lilv_state_new_from_instance (world.plugin, instance, &urids.feature, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, 0, features.data());
    }

    void restoreState (const LilvState* state)
    {
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data());
    }

    int parameterAt (uint32_t portIndex) const
    {
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i].index == portIndex)
                return (int) i;
        return -1;
    }

    float& value (const std::string& symbol) { return values.at (bySymbol.at (symbol)); }

    void run()
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atomIn);
        in->atom.size = sizeof (LV2_Atom_Sequence_Body);
        in->atom.type = urids (LV2_ATOM__Sequence);
        in->body.unit = 0, in->body.pad = 0;
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut);
        out->atom.size = sizeof (atomOut) - sizeof (LV2_Atom);
        out->atom.type = urids (LV2_ATOM__Chunk);
        lilv_instance_run (instance, blockSize);
    }

    // ---- The UI, as suil would load it for a host.
    struct Event
    {
        enum Kind { Write, TouchOn, TouchOff } kind;
        std::string symbol;
        float value;
    };
    std::vector<Event> events;
    bool instantiating = false;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Descriptor* uiDescriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    void* library = nullptr;
    Display* display = nullptr;
    Window parent = 0;
    LV2UI_Touch touch { this, &Host::touched };
    LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, nullptr };
    LV2_Feature parentFeature { LV2_UI__parent, nullptr };
    LV2_Feature touchFeature { LV2_UI__touch, &touch };
    LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    std::vector<const LV2_Feature*> uiFeatures;

    static void written (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        auto& host = *static_cast<Host*> (controller);
        const auto p = host.parameterAt (port);
        // Like Ardour, which knows the UI's ports only once its instantiate has returned.
        if (protocol != 0 || size != sizeof (float) || p < 0 || host.instantiating)
            return;
        const float v = *static_cast<const float*> (buffer);
        host.events.push_back ({ Event::Write, host.controls[(size_t) p].symbol, v });
        host.values[(size_t) p] = v; // as a host does: the write is the port's new value
    }

    static void touched (LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
    {
        auto& host = *static_cast<Host*> (handle);
        const auto p = host.parameterAt (port);
        if (p >= 0)
            host.events.push_back ({ grabbed ? Event::TouchOn : Event::TouchOff, host.controls[(size_t) p].symbol, 0.0f });
    }

    bool openUi()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow (display, parent);
        XFlush (display);

        const LilvUIs* uis = lilv_plugin_get_uis (world.plugin);
        const LilvUI* first = nullptr;
        LILV_FOREACH (uis, it, uis)
            first = first == nullptr ? lilv_uis_get (uis, it) : first;
        if (first == nullptr)
            return false;
        char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (first)), nullptr);
        library = dlopen (path, RTLD_NOW);
        lilv_free (path);
        auto* get = library != nullptr ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) : nullptr;
        uiDescriptor = get != nullptr ? get (0) : nullptr;
        if (uiDescriptor == nullptr)
            return false;
        idle = static_cast<const LV2UI_Idle_Interface*> (uiDescriptor->extension_data (LV2_UI__idleInterface));

        instanceFeature.data = lilv_instance_get_handle (instance);
        parentFeature.data = reinterpret_cast<void*> (parent);
        uiFeatures = { &mapFeature, &instanceFeature, &parentFeature, &touchFeature, &idleFeature, nullptr };
        LV2UI_Widget widget = nullptr;
        instantiating = true;
        char* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (first)), nullptr);
        ui = uiDescriptor->instantiate (uiDescriptor, KIV_LV2_URI, bundlePath, &Host::written, this,
                                        &widget, uiFeatures.data());
        instantiating = false;
        lilv_free (bundlePath);
        return ui != nullptr && idle != nullptr;
    }

    void closeUi()
    {
        if (ui != nullptr)
            uiDescriptor->cleanup (ui);
        ui = nullptr;
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
        display = nullptr;
        // The library stays loaded: the instance still runs its code.
    }

    /** A host's loop for a while: audio blocks, and the UI's idle call at a GUI's pace. */
    bool runUntil (const std::function<bool()>& done, double seconds = 5.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            for (int i = 0; i < 2; ++i)
                run();
            if (ui != nullptr)
                idle->idle (ui);
            if (done())
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        return done();
    }

    std::vector<Event> writesOf (const std::string& prefix) const
    {
        std::vector<Event> found;
        for (const auto& e : events)
            if (e.symbol.rfind (prefix, 0) == 0)
                found.push_back (e);
        return found;
    }
};

struct Lv2Host : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_NE (world.plugin, nullptr) << "lilv found no plug-in " << KIV_LV2_URI;
    }

    static void storeDefaults (const std::string& values)
    {
        const std::string folder = std::string (std::getenv ("HOME")) + "/.config/KIV Remote";
        std::filesystem::create_directories (folder);
        FILE* f = std::fopen ((folder + "/KIV Remote.settings").c_str(), "w");
        ASSERT_NE (f, nullptr);
        std::fprintf (f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>%s</PROPERTIES>\n", values.c_str());
        std::fclose (f);
    }

    World world;
};
} // namespace

TEST_F (Lv2Host, EveryParameterIsAControlPortWithItsValuesNamed)
{
    const auto ports = world.controlInputs();
    ASSERT_EQ (ports.size(), 78u);

    struct Case
    {
        size_t position;
        const char *symbol, *name;
        float minimum, maximum, defaultValue;
        bool toggled, enumeration;
        std::map<float, std::string> someLabels;
    };
    const Case cases[] = {
        { 0, "chain", "Chain", 0, 3, 0, false, true, { { 0, "Separate" }, { 3, "Chain all" } } },
        { 1, "remote_ch", "Remote channel", 1, 16, 16, false, false, {} },
        { 2, "autosend", "Auto-send", 0, 1, 1, true, false, { { 0, "Off" }, { 1, "On" } } },
        { 3, "r1_on", "Row 1 on", 0, 1, 1, true, false, { { 1, "On" } } },
        { 20, "r1_mode", "Row 1 direction", 0, 13, 1, false, true, { { 1, "Forward" }, { 13, "Note-step: Bounce (no repeat)" } } },
        { 21, "r1_event", "Row 1 sound", 0, 48, 1, false, true, { { 18, "CC 1  Mod wheel" }, { 20, "CC 3" } } },
        { 23, "r1_last", "Row 1 end step", 1, 16, 16, false, false, {} },
        { 49, "r2_chan", "Row 2 MIDI channel", 0, 16, 2, false, false, {} },
        { 77, "r3_rot", "Row 3 euclid rotate", 0, 15, 0, false, false, {} },
    };
    for (const auto& c : cases)
    {
        const auto& p = ports[c.position];
        SCOPED_TRACE (c.symbol);
        EXPECT_EQ (p.symbol, c.symbol);
        EXPECT_EQ (p.name, c.name);
        EXPECT_EQ (p.minimum, c.minimum);
        EXPECT_EQ (p.maximum, c.maximum);
        EXPECT_EQ (p.defaultValue, c.defaultValue);
        EXPECT_TRUE (p.integer);
        EXPECT_EQ (p.toggled, c.toggled);
        EXPECT_EQ (p.enumeration, c.enumeration);
        for (const auto& [value, label] : c.someLabels)
            EXPECT_EQ (p.scalePoints.count (value) ? p.scalePoints.at (value) : "(none)", label) << value;
    }
    // Every parameter is an integer of some kind, in the plug-in's order after the
    // wrapper's own ports; a choice names every value.
    for (size_t i = 1; i < ports.size(); ++i)
        EXPECT_EQ (ports[i].index, ports[0].index + i) << ports[i].symbol;
    EXPECT_EQ (ports[21].scalePoints.size(), 49u);
}

TEST_F (Lv2Host, TheVersionAndTheOneProgramAPresetNamedDefault)
{
    // The project's version, 1.0.1 as LV2 hosts compare versions: minor 0, micro 1.
    Node minor = world.uri (LV2_CORE__minorVersion), micro = world.uri (LV2_CORE__microVersion);
    LilvNodes* m = lilv_plugin_get_value (world.plugin, minor.node);
    LilvNodes* u = lilv_plugin_get_value (world.plugin, micro.node);
    ASSERT_TRUE (m != nullptr && u != nullptr);
    EXPECT_EQ (std::to_string (lilv_node_as_int (lilv_nodes_get_first (m))) + "."
                   + std::to_string (lilv_node_as_int (lilv_nodes_get_first (u))),
               std::string (KIV_VERSION).substr (std::string (KIV_VERSION).find ('.') + 1));
    lilv_nodes_free (m), lilv_nodes_free (u);

    Node preset = world.uri (LV2_PRESETS__Preset), label = world.uri (LILV_NS_RDFS "label");
    LilvNodes* presets = lilv_plugin_get_related (world.plugin, preset.node);
    ASSERT_NE (presets, nullptr);
    std::vector<std::string> labels;
    LILV_FOREACH (nodes, it, presets)
    {
        const LilvNode* p = lilv_nodes_get (presets, it);
        lilv_world_load_resource (world.world, p);
        LilvNodes* names = lilv_world_find_nodes (world.world, p, label.node, nullptr);
        labels.push_back (names != nullptr && lilv_nodes_size (names) > 0 ? lilv_node_as_string (lilv_nodes_get_first (names)) : "");
        lilv_nodes_free (names);
    }
    lilv_nodes_free (presets);
    EXPECT_EQ (labels, std::vector<std::string> { "Default" });
}

// A new instance starts with the remote channel remembered for the studio; the host
// holds the description's default until the UI tells it, as it does the moment it opens.
TEST_F (Lv2Host, TheUiTellsTheHostTheValuesItLacks)
{
    storeDefaults ("<VALUE name=\"remoteChannel\" val=\"9\"/>");
    Host host (world);
    ASSERT_NE (host.instance, nullptr);
    host.run();
    EXPECT_EQ (host.value ("remote_ch"), 16.0f);
    ASSERT_TRUE (host.openUi()) << "the UI did not open";
    ASSERT_TRUE (host.runUntil ([&] { return host.value ("remote_ch") == 9.0f; }));
    // Nothing else differs from what the host holds, so nothing else is written, and
    // a value it lacked is no edit: no touch.
    ASSERT_EQ (host.events.size(), 1u);
    EXPECT_EQ (host.events[0].kind, Host::Event::Write);
    EXPECT_EQ (host.events[0].symbol, "remote_ch");
}

// A session reopened: the host gives the new instance the state it saved and, before the
// first block, its own saved value on each port (Qtractor and Ardour save both). Those
// agree, so opening the UI tells the host nothing: any write there is an edit to the host
// (Qtractor marks the session modified and lists an undo step for it). A host that keeps
// no port values of its own learns the restored value when the UI opens.
TEST_F (Lv2Host, AfterARestoredStateTheUiWritesOnlyWhatTheHostLacks)
{
    storeDefaults ("");
    LilvState* saved = nullptr;
    {
        Host first (world);
        ASSERT_NE (first.instance, nullptr);
        first.value ("r1_last") = 14;
        first.run();
        saved = first.saveState();
    }
    ASSERT_NE (saved, nullptr);

    struct Case
    {
        const char* host;
        float portValue;
        size_t writes;
    };
    const Case cases[] = {
        { "restores its saved port value as well", 14.0f, 0 },
        { "keeps the description's default on the port", 16.0f, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        Host host (world);
        ASSERT_NE (host.instance, nullptr);
        host.restoreState (saved);
        host.value ("r1_last") = c.portValue;
        host.run();
        ASSERT_TRUE (host.openUi()) << "the UI did not open";
        host.runUntil ([] { return false; }, 0.5);
        EXPECT_EQ (host.value ("r1_last"), 14.0f);
        EXPECT_EQ (host.events.size(), c.writes);
        for (const auto& e : host.events)
            EXPECT_EQ (e.symbol, "r1_last") << "written: " << e.symbol << " = " << e.value;
    }
    lilv_state_free (saved);
}

// A port holding no finite number (a damaged session, a host's bug) leaves the parameter
// as it was; the plug-in tells the host its real value once the UI opens.
TEST_F (Lv2Host, APortHoldingNoNumberIsIgnored)
{
    storeDefaults ("");
    Host host (world);
    ASSERT_NE (host.instance, nullptr);
    host.value ("r1_last") = std::nanf ("");
    host.value ("r2_first") = INFINITY;
    for (int i = 0; i < 4; ++i)
        host.run();
    ASSERT_TRUE (host.openUi()) << "the UI did not open";
    ASSERT_TRUE (host.runUntil ([&] { return host.value ("r1_last") == 16.0f && host.value ("r2_first") == 1.0f; }))
        << host.value ("r1_last") << " " << host.value ("r2_first");
}

// The host's edits are taken and not echoed back; the plug-in's own edits (here the
// step mutes its Euclidean rule writes when the host sets the hits) reach the host as
// touched writes, the way an edit in the editor does, so automation can record them.
TEST_F (Lv2Host, HostEditsAreTakenAndThePluginsOwnEditsReachTheHost)
{
    storeDefaults ("");
    Host host (world);
    ASSERT_NE (host.instance, nullptr);
    ASSERT_TRUE (host.openUi()) << "the UI did not open";
    host.runUntil ([] { return false; }, 0.3);
    host.events.clear();

    host.value ("r1_last") = 12;
    host.value ("r1_hits") = 5;
    const auto stepsOn = [&]
    {
        int on = 0;
        for (int k = 1; k <= 16; ++k)
            on += host.value ("r1_s" + std::to_string (k)) > 0.5f ? 1 : 0;
        return on;
    };
    // Five of the window's twelve steps sound, the four steps outside it keep theirs.
    ASSERT_TRUE (host.runUntil ([&] { return stepsOn() == 5 + 4; })) << stepsOn() << " steps on";

    EXPECT_TRUE (host.writesOf ("r1_last").empty()) << "the host's own edit came back";
    EXPECT_TRUE (host.writesOf ("r1_hits").empty()) << "the host's own edit came back";
    const auto steps = host.writesOf ("r1_s");
    ASSERT_FALSE (steps.empty());
    // Each written step inside a touch of its own, begun before and ended after.
    std::map<std::string, std::vector<Host::Event::Kind>> perStep;
    for (const auto& e : steps)
        perStep[e.symbol].push_back (e.kind);
    for (const auto& [symbol, kinds] : perStep)
    {
        ASSERT_GE (kinds.size(), 3u) << symbol;
        EXPECT_EQ (kinds.front(), Host::Event::TouchOn) << symbol;
        EXPECT_EQ (kinds.back(), Host::Event::TouchOff) << symbol;
    }
    EXPECT_EQ (perStep.size(), 12u - 5u) << "only the muted steps change";
}

int main (int argc, char** argv)
{
    // The plug-in's per-user settings go to a folder of this run's own.
    std::string pattern = std::string (std::getenv ("KIV_TEST_TMP") != nullptr ? std::getenv ("KIV_TEST_TMP") : "/tmp")
                          + "/lv2host-XXXXXX";
    std::filesystem::create_directories (pattern.substr (0, pattern.rfind ('/')));
    if (mkdtemp (pattern.data()) == nullptr)
        return 99;
    setenv ("HOME", pattern.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all (pattern);
    return result;
}
