// The fixture of the Simple MAPI component's tests: scripted UI services, and the fake provider's
// control object, reached in the very library the component loads from FAKE_MAPI_DIR.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "ISGMapi.h"
#include "fake_mapi_provider.h"
#include "fake_ui_services.h"
#include "shared_state.h"

namespace missiva::test {

inline MapiLibrarySearch searchOnly(const QString& directory) {
    MapiLibrarySearch search;
    search.directories = {directory};
    search.systemSearch = false;
    return search;
}

// The fake provider, held open for the whole test program so that its state outlives each component.
struct FakeProvider {
    fake_mapi::Control* control = nullptr;
    void (*reset)() = nullptr;
};

inline const FakeProvider& fakeProvider() {
    static const FakeProvider provider = [] {
        const QByteArray path = QByteArray(FAKE_MAPI_DIR) + "/" + MISSIVA_MAPI_LIBRARY;
        void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error(std::string("fake provider: ") + dlerror());
        FakeProvider found;
        auto control = reinterpret_cast<fake_mapi::Control* (*)()>(dlsym(handle, "fake_mapi_control"));
        found.reset = reinterpret_cast<void (*)()>(dlsym(handle, "fake_mapi_reset"));
        if (!control || !found.reset)
            throw std::runtime_error("not the fake provider: " + path.toStdString());
        found.control = control();
        return found;
    }();
    return provider;
}

// Forgets the calls and the buffers handed out, and puts the default script back.
inline void resetFake() {
    fakeProvider().reset();
}

class MapiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    void SetUp() override {
        resetFake();
        shared_state().LastMapiProfile.clear();
    }
    void TearDown() override {
        EXPECT_TRUE(fake.invalidFrees.empty()) << "MAPIFreeBuffer on a pointer the provider never gave";
    }
    static std::unique_ptr<TISGMapi> makeComponent() {
        return std::make_unique<TISGMapi>(searchOnly(QStringLiteral(FAKE_MAPI_DIR)));
    }
    // A component with an open session (the fake's sessionToOpen); the logon call stays recorded.
    std::unique_ptr<TISGMapi> loggedOn() {
        auto mapi = makeComponent();
        mapi->Logon();
        EXPECT_TRUE(mapi->LoggedOn());
        return mapi;
    }

    FakeUiServices services;
    fake_mapi::Control& fake = *fakeProvider().control;
};

}  // namespace missiva::test
