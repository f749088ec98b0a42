#include "NativeVst3Host.h"
#include "PluginHost.h"

#include <gtest/gtest.h>
#include <optional>

// A host hands the VST3 factory an application object (setHostContext). Carla gives each plug-in
// instance one of its own, sets it on the one factory all its instances share, and frees it with
// that instance, whatever references are left: a reference the factory kept until it went was
// released on freed memory when the host removed its last instance, and the host crashed. An
// instance gets the host's context in its initialize call, which every host makes.
namespace host_context
{
    using namespace Steinberg;
    using namespace host::native;

    // A host's application object that notes every call made on it once the host has freed it.
    class FreedWithItsInstance final : public Vst::IHostApplication
    {
    public:
        bool freed = false;
        int callsAfterFreed = 0;

        tresult PLUGIN_API getName (Vst::String128 name) override
        {
            note();
            name[0] = 0;
            return kResultOk;
        }

        tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
        {
            note();
            *obj = nullptr;
            return kNotImplemented;
        }

        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            note();
            if (FUnknownPrivate::iidEqual (queried, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
            {
                *obj = this;
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override
        {
            note();
            return 1;
        }

        uint32 PLUGIN_API release() override
        {
            note();
            return 1;
        }

    private:
        void note()
        {
            if (freed)
                ++callsAfterFreed;
        }
    };

    TEST (HostContextVst3, TheFactoryCallsNoApplicationObjectThatItsHostHasFreed)
    {
        std::optional<Vst3Module> module (std::in_place, host::pluginPath (host::Kind::vst3).toStdString());
        ASSERT_TRUE (module->isLoaded());
        IPluginFactory3* factory = nullptr;
        ASSERT_EQ (module->getFactory()->queryInterface (IPluginFactory3::iid, (void**) &factory), kResultOk);

        // Two instances, each set up as Carla sets one up: its object on the factory, then the
        // instance made and initialised.
        FreedWithItsInstance objectOfA, objectOfB;
        std::optional<Vst3Instance> a, b;
        EXPECT_EQ (factory->setHostContext (&objectOfA), kResultTrue);
        a.emplace (*module);
        ASSERT_TRUE (a->isValid());
        EXPECT_EQ (factory->setHostContext (&objectOfB), kResultTrue);
        b.emplace (*module);
        ASSERT_TRUE (b->isValid());

        // The host removes B, frees its object, then removes A and frees A's; the factory goes
        // with the host's last release.
        b.reset();
        objectOfB.freed = true;
        a.reset();
        objectOfA.freed = true;
        factory->release();
        module.reset();

        EXPECT_EQ (objectOfB.callsAfterFreed, 0);
        EXPECT_EQ (objectOfA.callsAfterFreed, 0);
    }
}
