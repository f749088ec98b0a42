/*
 * Tells whether the plug-in's editor answers _NET_WM_PING messages by recording, through the X
 * RECORD extension, the SendEvent requests that the editor's client makes. Construction loads the
 * RECORD functions from libXtst at run time and opens two connections, and gives up everything if
 * any step fails. watch() must come first and works once: it finds the editor's window, creates
 * and enables a recording context for that window's client, and waits until recording starts.
 * send() then posts pings numbered 1, 2, 3 and so on, and answered() drains the recorded requests
 * and compares a number with the highest one answered.
 */
#include "EditorPing.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <thread>

namespace host
{
    namespace
    {
        // The RECORD interface of libXtst, declared here as its header (from the library's
        // development package) declares it: only the runtime library is installed.
        using RecordClientSpec = unsigned long;
        using RecordContext = unsigned long;

        // These layouts are filled and read by libXtst itself, so they must match its own
        // declarations field for field.
        struct RecordRange8
        {
            unsigned char first, last;
        };

        struct RecordRange16
        {
            unsigned short first, last;
        };

        struct RecordExtRange
        {
            RecordRange8 extMajor;
            RecordRange16 extMinor;
        };

        struct RecordRange
        {
            RecordRange8 coreRequests, coreReplies;
            RecordExtRange extRequests, extReplies;
            RecordRange8 deliveredEvents, deviceEvents, errors;
            Bool clientStarted, clientDied;
        };

        struct RecordInterceptData
        {
            XID idBase;
            Time serverTime;
            unsigned long clientSequence;
            int category;
            Bool clientSwapped;
            unsigned char* data;
            unsigned long length; // in units of four bytes
        };

        // Values of RecordInterceptData's category field: a request recorded from a client, and
        // the server's note that recording has begun.
        constexpr int recordFromClient = 1, recordStartOfData = 4;

        using InterceptProc = void (*) (XPointer, RecordInterceptData*);
        using QueryVersion = Status (*) (Display*, int*, int*);
        using AllocRange = RecordRange* (*) ();
        using CreateContext = RecordContext (*) (Display*, int, RecordClientSpec*, int, RecordRange**, int);
        using EnableContextAsync = Status (*) (Display*, RecordContext, InterceptProc, XPointer);
        using ProcessReplies = void (*) (Display*);
        using DisableContext = Status (*) (Display*, RecordContext);
        using FreeContext = Status (*) (Display*, RecordContext);
        using FreeData = void (*) (RecordInterceptData*);

        // Reads four bytes in the machine's byte order through memcpy, which needs no alignment;
        // the callback skips byte-swapped clients, whose words this would misread.
        std::uint32_t word (const unsigned char* bytes)
        {
            std::uint32_t w = 0;
            std::memcpy (&w, bytes, sizeof (w));
            return w;
        }
    }

    struct EditorPing::Impl
    {
        // Requests go out on one connection; the recorded requests come back on the other.
        Display* control = nullptr;
        Display* data = nullptr;
        void* xtst = nullptr;
        QueryVersion queryVersion = nullptr;
        AllocRange allocRange = nullptr;
        CreateContext createContext = nullptr;
        EnableContextAsync enableContextAsync = nullptr;
        ProcessReplies processReplies = nullptr;
        DisableContext disableContext = nullptr;
        FreeContext freeContext = nullptr;
        FreeData freeData = nullptr;

        RecordContext context = 0;
        Window editorWindow = 0;
        Atom protocols = 0, ping = 0;
        bool recording = false;
        // token counts the pings sent; lastAnswered is the highest token seen in a recorded answer
        // and is only ever raised, so answers arriving out of order still leave the highest.
        std::uint32_t token = 0, lastAnswered = 0;

        // The plug-in's requests: its answer to a ping sends the ping's event, addressed to the
        // root window, back to the server.
        static void intercepted (XPointer closure, RecordInterceptData* recorded)
        {
            auto& self = *reinterpret_cast<Impl*> (closure);
            // The callback runs from processReplies on the data connection; watch() polls until
            // this flag is set.
            if (recorded->category == recordStartOfData)
                self.recording = true;

            // SendEvent: the request's header (4 bytes), the window and the event mask, then
            // the event (32 bytes: type, format, sequence number, window, message type, the
            // five longs).
            const auto* request = recorded->data;
            // 44 bytes is the smallest SendEvent request: 4 + 4 + 4 + 32, as above.
            if (recorded->category == recordFromClient && ! recorded->clientSwapped && request != nullptr
                && recorded->length * 4 >= 44 && request[0] == X_SendEvent)
            {
                const auto* event = request + 12;
                // The top bit of the type marks an event sent by a client; event + 24 is the
                // fourth long, which send() sets to the token as well as the second.
                if ((event[0] & 0x7f) == ClientMessage && event[1] == 32 && word (event + 8) == self.protocols
                    && word (event + 12) == self.ping && word (event + 24) > self.lastAnswered)
                    self.lastAnswered = word (event + 24);
            }
            // Every recorded item, matching or not, is handed back to the library here.
            self.freeData (recorded);
        }

        template<typename Function>
        bool find (Function& f, const char* name)
        {
            f = reinterpret_cast<Function> (dlsym (xtst, name));
            return f != nullptr;
        }

        bool open()
        {
            xtst = dlopen ("libXtst.so.6", RTLD_LAZY);
            // A missing library or symbol makes open() fail; the constructor then drops impl, and
            // every method sees a null impl.
            if (xtst == nullptr || ! find (queryVersion, "XRecordQueryVersion") || ! find (allocRange, "XRecordAllocRange")
                || ! find (createContext, "XRecordCreateContext") || ! find (enableContextAsync, "XRecordEnableContextAsync")
                || ! find (processReplies, "XRecordProcessReplies") || ! find (disableContext, "XRecordDisableContext")
                || ! find (freeContext, "XRecordFreeContext") || ! find (freeData, "XRecordFreeData"))
                return false;

            control = XOpenDisplay (nullptr);
            data = XOpenDisplay (nullptr);
            int major = 0, minor = 0;
            // The version query also confirms that the server offers RECORD.
            if (control == nullptr || data == nullptr || queryVersion (control, &major, &minor) == 0)
                return false;

            protocols = XInternAtom (control, "WM_PROTOCOLS", False);
            ping = XInternAtom (control, "_NET_WM_PING", False);
            return true;
        }

        ~Impl()
        {
            if (context != 0)
            {
                // Disabled and freed on the control connection, not the recording one; XSync sends
                // both requests before the connections close.
                disableContext (control, context);
                freeContext (control, context);
                XSync (control, False);
            }
            // The library stays loaded: the test host may load it again (the pointer's moves).
            if (data != nullptr)
                XCloseDisplay (data);
            if (control != nullptr)
                XCloseDisplay (control);
        }
    };

    EditorPing::EditorPing() : impl (std::make_unique<Impl>())
    {
        if (! impl->open())
            impl.reset();
    }

    EditorPing::~EditorPing() = default;

    bool EditorPing::watch (unsigned long hostWindow, int deadlineMs)
    {
        // No impl, or a context already made: watch() succeeds at most once per object.
        if (impl == nullptr || impl->context != 0)
            return false;

        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // The editor's window is taken as the first child the server lists under the host window;
        // without one, watch() fails.
        if (XQueryTree (impl->control, (Window) hostWindow, &root, &parent, &children, &count) != 0 && count > 0)
            impl->editorWindow = children[0];
        if (children != nullptr)
            XFree (children);
        if (impl->editorWindow == 0)
            return false;

        auto* range = impl->allocRange();
        if (range == nullptr)
            return false;
        range->coreRequests = { X_SendEvent, X_SendEvent };
        // A resource ID names the client that made it: the plug-in's connection.
        RecordClientSpec plugin = impl->editorWindow;
        // Records only SendEvent requests from that one client, with no flags.
        impl->context = impl->createContext (impl->control, 0, &plugin, 1, &range, 1);
        XFree (range);
        // The context must exist on the server before the data connection enables it.
        XSync (impl->control, False);
        if (impl->context == 0 || impl->enableContextAsync (impl->data, impl->context, &Impl::intercepted, reinterpret_cast<XPointer> (impl.get())) == 0)
            return false;

        // Recording has begun once the server says so: a ping sent before might go unseen.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (deadlineMs);
        // Polls about once a millisecond until the start-of-data category arrives or the deadline
        // passes, e.g. roughly 500 tries for a deadline of 500 ms.
        for (;;)
        {
            impl->processReplies (impl->data);
            if (impl->recording || std::chrono::steady_clock::now() > end)
                return impl->recording;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    unsigned EditorPing::send()
    {
        if (impl == nullptr || impl->editorWindow == 0)
            return 0;

        // A WM_PROTOCOLS client message in the _NET_WM_PING form: the ping atom, the timestamp
        // slot and the window, with the token placed in the timestamp slot and in the fourth long.
        XClientMessageEvent message {};
        message.type = ClientMessage;
        message.window = impl->editorWindow;
        message.message_type = impl->protocols;
        message.format = 32;
        message.data.l[0] = (long) impl->ping;
        message.data.l[1] = (long) ++impl->token; // the ping's time, which the answer carries back
        message.data.l[2] = (long) impl->editorWindow;
        message.data.l[3] = (long) impl->token;
        // No event mask: the event goes to the client that made the window.
        XSendEvent (impl->control, impl->editorWindow, False, NoEventMask, reinterpret_cast<XEvent*> (&message));
        // Flushed now so the ping leaves without waiting for another request.
        XFlush (impl->control);
        return impl->token;
    }

    bool EditorPing::answered (unsigned number)
    {
        if (impl == nullptr || number == 0)
            return false;
        // Hands any recorded requests to intercepted, which may raise lastAnswered; e.g. after
        // pings 1 to 3 with lastAnswered at 2, asking for 3 gives false and asking for 2 gives
        // true. Token 0 is never sent.
        impl->processReplies (impl->data);
        return impl->lastAnswered >= number;
    }
}
