/*
 * Declares the binary contract between an audio host and a plug-in as plain structs of data and
 * function pointers. The host gets a factory from the entry, creates a plug-in through it and
 * hands over its own clap_host; from then on each side asks the other for optional tables by
 * string id. Audio and events travel through clap_process, saved state through the stream structs.
 * Both sides are built separately, so the order, type and width of the fields are the interface: a
 * reordered field still compiles but makes the other side read the wrong bytes.
 */
#pragma once

// The part of the CLAP 1.2 C ABI that VORANT.clap and its test host use,
// declared here so the plug-in needs no third-party headers. Layouts follow
// the public CLAP 1.2 interface; the static_asserts at the end pin the sizes
// and offsets that x86-64 Linux hosts expect.

#include <cstddef>
#include <cstdint>

// The function types below get C language linkage. The constexpr constants keep internal linkage,
// so several source files can include this header.
extern "C"
{

//==============================================================================
// Core

struct clap_version
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

constexpr uint32_t clapVersionMajor = 1;
constexpr uint32_t clapVersionMinor = 2;
constexpr uint32_t clapVersionRevision = 0;

typedef uint32_t clap_id;
// All bits set means "no id", so no parameter or port may use this value.
constexpr clap_id clapInvalidId = 0xffffffffu;

// Both sizes count the terminating zero, leaving 255 and 1023 bytes of text. They are part of the
// struct layouts: changing one shifts the fields behind the array.
constexpr uint32_t clapNameSize = 256;
constexpr uint32_t clapPathSize = 1024;

// The leading :: names the global type, because the member of the same name takes over the plain
// name inside the struct. Twelve bytes of version and 4 of padding precede nine pointers: 16 + 72
// = 88.
struct clap_plugin_descriptor
{
    ::clap_version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; // null-terminated
};

// clap_plugin needs only a pointer to clap_process, whose full definition has to wait for the
// event types.
struct clap_host;
struct clap_process;

struct clap_plugin
{
    const clap_plugin_descriptor* desc;
    // Belongs to the plug-in, which finds its own object here again when the host passes the
    // clap_plugin back.
    void* plugin_data;
    // Comes before any other use of the new instance; after false the host only destroys it.
    bool (*init) (const clap_plugin*);
    void (*destroy) (const clap_plugin*);
    // The rate and the frame limits hold for every process call until deactivate, so buffers can
    // be allocated here instead of on the audio thread.
    bool (*activate) (const clap_plugin*, double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void (*deactivate) (const clap_plugin*);
    bool (*start_processing) (const clap_plugin*);
    void (*stop_processing) (const clap_plugin*);
    void (*reset) (const clap_plugin*);
    // Returns one of the clapProcess values.
    int32_t (*process) (const clap_plugin*, const clap_process*);
    // Returns a table such as clap_plugin_params, to be cast by the caller according to the id, or
    // null when the extension is not supported.
    const void* (*get_extension) (const clap_plugin*, const char* id);
    // The host's answer to request_callback, which lets work from another thread continue on the
    // main thread.
    void (*on_main_thread) (const clap_plugin*);
};

struct clap_host
{
    ::clap_version clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension) (const clap_host*, const char* extensionId);
    void (*request_restart) (const clap_host*);
    void (*request_process) (const clap_host*);
    void (*request_callback) (const clap_host*);
};

// The host counts first, then reads descriptors by index, but creates by the descriptor's id
// string, not by index.
struct clap_plugin_factory
{
    uint32_t (*get_plugin_count) (const clap_plugin_factory*);
    const clap_plugin_descriptor* (*get_plugin_descriptor) (const clap_plugin_factory*, uint32_t index);
    const clap_plugin* (*create_plugin) (const clap_plugin_factory*, const clap_host*, const char* pluginId);
};

struct clap_plugin_entry
{
    ::clap_version clap_version;
    bool (*init) (const char* pluginPath);
    void (*deinit)();
    const void* (*get_factory) (const char* factoryId);
};

// Ids are compared by their characters, since host and plug-in hold separate copies of the text.
constexpr const char* clapPluginFactoryId = "clap.plugin-factory";

//==============================================================================
// Events

enum : uint16_t
{
    // Event type numbers have their core meaning only in this space, so a reader checks space_id
    // as well as type before casting a header.
    clapCoreEventSpaceId = 0
};

enum : uint16_t
{
    clapEventNoteOn = 0,
    clapEventNoteOff = 1,
    clapEventNoteChoke = 2,
    clapEventNoteEnd = 3,
    clapEventNoteExpression = 4,
    clapEventParamValue = 5,
    clapEventParamMod = 6,
    clapEventParamGestureBegin = 7,
    clapEventParamGestureEnd = 8,
    clapEventTransport = 9,
    clapEventMidi = 10,
    clapEventMidiSysex = 11,
    clapEventMidi2 = 12
};

enum : uint32_t
{
    clapEventIsLive = 1u << 0,
    clapEventDontRecord = 1u << 1
};

// First member of every event struct here, so a header pointer can be cast to the full event once
// its type is known. size covers the payload too: 20 for a gesture, 56 for a parameter value.
struct clap_event_header
{
    uint32_t size;  // whole event in bytes
    uint32_t time;  // sample offset inside the block
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};

// param_id ends at byte 20 and cookie starts at 24; key ends at 42 and value starts at 48. The
// compiler inserts both gaps, so they must not be packed away.
struct clap_event_param_value
{
    clap_event_header header;
    clap_id param_id;
    // The pointer the plug-in gave in clap_param_info, handed back to save a lookup; when it is
    // null, param_id has to do.
    void* cookie;
    // Here and in the next three fields, -1 matches any note, port, channel or key.
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

struct clap_event_param_gesture
{
    clap_event_header header;
    clap_id param_id;
};

// Fixed point with 31 fractional bits: 1.5 beats is 1.5 * 2147483648 = 3221225472. Seconds use the
// same scale.
typedef int64_t clap_beattime;
typedef int64_t clap_sectime;

struct clap_event_transport
{
    clap_event_header header;
    // Tells which of the following fields are valid, so it is read before them; it is separate
    // from the flags in header.
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};

// The list belongs to the caller, and its events may be used only during the process or flush call
// that passed it.
struct clap_input_events
{
    void* ctx;
    uint32_t (*size) (const clap_input_events*);
    const clap_event_header* (*get) (const clap_input_events*, uint32_t index);
};

struct clap_output_events
{
    void* ctx;
    // Events are pushed in order of their time; false means the event was not taken.
    bool (*try_push) (const clap_output_events*, const clap_event_header*);
};

//==============================================================================
// Processing

enum : int32_t
{
    clapProcessError = 0,
    clapProcessContinue = 1,
    clapProcessContinueIfNotQuiet = 2,
    clapProcessTail = 3,
    clapProcessSleep = 4
};

// Samples are in data32 or data64, indexed by channel, then frame. Bit n of constant_mask marks
// channel n as holding one value for the whole block: 3 marks both channels of a stereo buffer.
struct clap_audio_buffer
{
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;
};

struct clap_process
{
    // -1 when the host has no steady sample counter.
    int64_t steady_time;
    uint32_t frames_count;
    // Null when the host runs without a transport.
    const clap_event_transport* transport;
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

//==============================================================================
// Streams

struct clap_istream
{
    void* ctx;
    // May deliver less than asked: a request for 100 bytes can give 60 and then 40, so readers
    // loop until 0 or -1.
    int64_t (*read) (const clap_istream*, void* buffer, uint64_t size); // bytes read, 0 at end, -1 on error
};

struct clap_ostream
{
    void* ctx;
    // May also take only part of the buffer; the caller goes on with the rest.
    int64_t (*write) (const clap_ostream*, const void* buffer, uint64_t size); // bytes written, -1 on error
};

//==============================================================================
// Extensions

constexpr const char* clapExtAudioPorts = "clap.audio-ports";
constexpr const char* clapExtAudioPortsConfig = "clap.audio-ports-config";
// One id can name two tables: the plug-in answers this one with clap_plugin_params, the host with
// clap_host_params.
constexpr const char* clapExtParams = "clap.params";
constexpr const char* clapExtState = "clap.state";
constexpr const char* clapExtLatency = "clap.latency";
constexpr const char* clapExtTail = "clap.tail";
constexpr const char* clapExtGui = "clap.gui";
constexpr const char* clapExtTimerSupport = "clap.timer-support";
constexpr const char* clapExtPosixFdSupport = "clap.posix-fd-support";
constexpr const char* clapExtThreadCheck = "clap.thread-check";
constexpr const char* clapExtRender = "clap.render";

constexpr const char* clapPortMono = "mono";
constexpr const char* clapPortStereo = "stereo";

enum : uint32_t
{
    clapAudioPortIsMain = 1u << 0,
    clapAudioPortSupports64Bits = 1u << 1,
    clapAudioPortPrefers64Bits = 1u << 2,
    clapAudioPortRequiresCommonSampleSize = 1u << 3
};

// Only a change of names may be announced while the plug-in is active; the other flags need it
// deactivated.
enum : uint32_t
{
    clapAudioPortsRescanNames = 1u << 0,
    clapAudioPortsRescanFlags = 1u << 1,
    clapAudioPortsRescanChannelCount = 1u << 2,
    clapAudioPortsRescanPortType = 1u << 3,
    clapAudioPortsRescanInPlacePair = 1u << 4,
    clapAudioPortsRescanList = 1u << 5
};

struct clap_audio_port_info
{
    clap_id id;
    char name[clapNameSize];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // The port of the opposite direction that may share this one's buffer, or clapInvalidId for
    // none.
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports
{
    uint32_t (*count) (const clap_plugin*, bool isInput);
    bool (*get) (const clap_plugin*, uint32_t index, bool isInput, clap_audio_port_info* info);
};

struct clap_host_audio_ports
{
    bool (*is_rescan_flag_supported) (const clap_host*, uint32_t flag);
    void (*rescan) (const clap_host*, uint32_t flags);
};

struct clap_audio_ports_config
{
    clap_id id;
    char name[clapNameSize];
    uint32_t input_port_count;
    uint32_t output_port_count;
    // When false, the channel count and port type after it carry no meaning; has_main_output works
    // the same way.
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
};

struct clap_plugin_audio_ports_config
{
    uint32_t (*count) (const clap_plugin*);
    bool (*get) (const clap_plugin*, uint32_t index, clap_audio_ports_config* config);
    // Called only while deactivated; the host then reads the audio ports again.
    bool (*select) (const clap_plugin*, clap_id configId);
};

enum : uint32_t
{
    clapParamIsStepped = 1u << 0,
    clapParamIsPeriodic = 1u << 1,
    clapParamIsHidden = 1u << 2,
    clapParamIsReadonly = 1u << 3,
    clapParamIsBypass = 1u << 4,
    clapParamIsAutomatable = 1u << 5,
    // The values jump from bit 5 to bit 15; closing the gap would announce other properties to the
    // host.
    clapParamRequiresProcess = 1u << 15,
    clapParamIsEnum = 1u << 16
};

enum : uint32_t
{
    clapParamRescanValues = 1u << 0,
    clapParamRescanText = 1u << 1,
    clapParamRescanInfo = 1u << 2,
    // Discards everything the host knows about the parameters, so it needs a deactivated plug-in,
    // unlike the three flags before it.
    clapParamRescanAll = 1u << 3
};

struct clap_param_info
{
    clap_id id;
    uint32_t flags;
    void* cookie;
    char name[clapNameSize];
    // Group path of the parameter, with levels separated by slashes.
    char module[clapPathSize];
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params
{
    uint32_t (*count) (const clap_plugin*);
    // Takes a position from 0 to count - 1, whereas the functions after it take the id found in
    // the info; the two need not be equal.
    bool (*get_info) (const clap_plugin*, uint32_t paramIndex, clap_param_info* info);
    bool (*get_value) (const clap_plugin*, clap_id paramId, double* value);
    bool (*value_to_text) (const clap_plugin*, clap_id paramId, double value, char* out, uint32_t capacity);
    bool (*text_to_value) (const clap_plugin*, clap_id paramId, const char* text, double* value);
    // Carries parameter events when no process call does, and never runs at the same time as
    // process.
    void (*flush) (const clap_plugin*, const clap_input_events* in, const clap_output_events* out);
};

struct clap_host_params
{
    void (*rescan) (const clap_host*, uint32_t flags);
    void (*clear) (const clap_host*, clap_id paramId, uint32_t flags);
    void (*request_flush) (const clap_host*);
};

struct clap_plugin_state
{
    bool (*save) (const clap_plugin*, const clap_ostream*);
    bool (*load) (const clap_plugin*, const clap_istream*);
};

struct clap_host_state
{
    // For changes outside the parameters; a changed parameter value already implies a changed
    // state.
    void (*mark_dirty) (const clap_host*);
};

struct clap_plugin_latency
{
    uint32_t (*get) (const clap_plugin*);
};

struct clap_host_latency
{
    // Latency may not change while the plug-in is running, so an active one first asks for
    // request_restart.
    void (*changed) (const clap_host*);
};

struct clap_plugin_tail
{
    uint32_t (*get) (const clap_plugin*);
};

constexpr const char* clapWindowApiX11 = "x11";

// api says which union member is valid: "x11" goes with the x11 window id.
struct clap_window
{
    const char* api;
    union
    {
        void* cocoa;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

struct clap_gui_resize_hints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    // Width and height of the ratio count only when preserve_aspect_ratio is set.
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

struct clap_plugin_gui
{
    bool (*is_api_supported) (const clap_plugin*, const char* api, bool isFloating);
    bool (*get_preferred_api) (const clap_plugin*, const char** api, bool* isFloating);
    bool (*create) (const clap_plugin*, const char* api, bool isFloating);
    void (*destroy) (const clap_plugin*);
    bool (*set_scale) (const clap_plugin*, double scale);
    bool (*get_size) (const clap_plugin*, uint32_t* width, uint32_t* height);
    bool (*can_resize) (const clap_plugin*);
    bool (*get_resize_hints) (const clap_plugin*, clap_gui_resize_hints* hints);
    // Changes width and height in place to a size the plug-in can take, which the host then passes
    // to set_size.
    bool (*adjust_size) (const clap_plugin*, uint32_t* width, uint32_t* height);
    bool (*set_size) (const clap_plugin*, uint32_t width, uint32_t height);
    // For an embedded window; set_transient is the counterpart for a floating one.
    bool (*set_parent) (const clap_plugin*, const clap_window* window);
    bool (*set_transient) (const clap_plugin*, const clap_window* window);
    void (*suggest_title) (const clap_plugin*, const char* title);
    bool (*show) (const clap_plugin*);
    bool (*hide) (const clap_plugin*);
};

struct clap_host_gui
{
    void (*resize_hints_changed) (const clap_host*);
    bool (*request_resize) (const clap_host*, uint32_t width, uint32_t height);
    bool (*request_show) (const clap_host*);
    bool (*request_hide) (const clap_host*);
    // With wasDestroyed true, the host still calls the plug-in's gui destroy to acknowledge it.
    void (*closed) (const clap_host*, bool wasDestroyed);
};

struct clap_plugin_timer_support
{
    void (*on_timer) (const clap_plugin*, clap_id timerId);
};

struct clap_host_timer_support
{
    // Writes the new id to timerId; on_timer receives that id, which tells several timers apart.
    bool (*register_timer) (const clap_host*, uint32_t periodMs, clap_id* timerId);
    bool (*unregister_timer) (const clap_host*, clap_id timerId);
};

enum : uint32_t
{
    clapPosixFdRead = 1u << 0,
    clapPosixFdWrite = 1u << 1,
    clapPosixFdError = 1u << 2
};

struct clap_plugin_posix_fd_support
{
    void (*on_fd) (const clap_plugin*, int fd, uint32_t flags);
};

struct clap_host_posix_fd_support
{
    bool (*register_fd) (const clap_host*, int fd, uint32_t flags);
    bool (*modify_fd) (const clap_host*, int fd, uint32_t flags);
    // Comes before the descriptor is closed, as its number may soon be reused for something else.
    bool (*unregister_fd) (const clap_host*, int fd);
};

enum : int32_t
{
    clapRenderRealtime = 0,
    clapRenderOffline = 1
};

struct clap_plugin_render
{
    // True rules out offline rendering, for instance when the plug-in depends on hardware.
    bool (*has_hard_realtime_requirement) (const clap_plugin*);
    bool (*set) (const clap_plugin*, int32_t mode);
};

struct clap_host_thread_check
{
    bool (*is_main_thread) (const clap_host*);
    bool (*is_audio_thread) (const clap_host*);
};

} // extern "C"

#if defined(__x86_64__) && defined(__linux__)
// These numbers assume 8-byte pointers and 8-byte alignment, hence the platform guard.
static_assert (sizeof (clap_version) == 12);
static_assert (sizeof (clap_plugin_entry) == 40);
static_assert (sizeof (clap_plugin_factory) == 24);
static_assert (sizeof (clap_plugin_descriptor) == 88);
static_assert (sizeof (clap_plugin) == 96);
static_assert (sizeof (clap_host) == 88);
static_assert (sizeof (clap_process) == 64);
// steady_time takes 8 bytes, frames_count 4 plus 4 of padding, transport 8: 24.
static_assert (offsetof (clap_process, audio_inputs) == 24);
static_assert (sizeof (clap_audio_buffer) == 32);
static_assert (sizeof (clap_event_header) == 16);
static_assert (sizeof (clap_event_param_value) == 56);
static_assert (offsetof (clap_event_param_value, value) == 48);
static_assert (sizeof (clap_event_param_gesture) == 20);
static_assert (sizeof (clap_event_transport) == 104);
static_assert (sizeof (clap_input_events) == 24);
static_assert (sizeof (clap_output_events) == 16);
static_assert (sizeof (clap_istream) == 16);
static_assert (sizeof (clap_ostream) == 16);
static_assert (sizeof (clap_plugin_audio_ports) == 16);
static_assert (sizeof (clap_host_audio_ports) == 16);
static_assert (sizeof (clap_audio_port_info) == 288);
static_assert (offsetof (clap_audio_port_info, channel_count) == 264);
static_assert (offsetof (clap_audio_port_info, port_type) == 272);
static_assert (offsetof (clap_audio_port_info, in_place_pair) == 280);
// The name ends at 260 and the two port counts at 268; each bool is then padded to 4 bytes and
// port type pointers land at 280 and 296.
static_assert (sizeof (clap_audio_ports_config) == 304);
static_assert (sizeof (clap_plugin_audio_ports_config) == 24);
static_assert (sizeof (clap_plugin_params) == 48);
static_assert (sizeof (clap_param_info) == 1320);
static_assert (offsetof (clap_param_info, name) == 16);
static_assert (offsetof (clap_param_info, module) == 272);
// The module text starts at 272 and takes 1024 bytes: 1296.
static_assert (offsetof (clap_param_info, min_value) == 1296);
static_assert (sizeof (clap_host_params) == 24);
static_assert (sizeof (clap_plugin_state) == 16);
static_assert (sizeof (clap_host_state) == 8);
static_assert (sizeof (clap_plugin_latency) == 8);
static_assert (sizeof (clap_host_latency) == 8);
static_assert (sizeof (clap_plugin_tail) == 8);
// Fifteen pointers of 8 bytes. Such a check catches an added or dropped entry, but not two swapped
// ones.
static_assert (sizeof (clap_plugin_gui) == 120);
static_assert (sizeof (clap_window) == 16);
static_assert (sizeof (clap_host_gui) == 40);
static_assert (sizeof (clap_plugin_timer_support) == 8);
static_assert (sizeof (clap_host_timer_support) == 16);
static_assert (sizeof (clap_plugin_posix_fd_support) == 8);
static_assert (sizeof (clap_host_posix_fd_support) == 24);
static_assert (sizeof (clap_host_thread_check) == 16);
static_assert (sizeof (clap_plugin_render) == 16);
#endif
