#pragma once

#include "app/app/app_startup.h"
#include "app/desktop/update/desktop_updater.h"
#include "app/widget/notices.h"
#include "platform/async/fake_clock.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/preferences.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/standard_folders.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

// Everything the app touches, replaced for one test: temporary folders and preferences, an
// in-memory secure store, a fake clock and a root view of its own.
struct AppFixture {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    MemorySecureStore store;
    FakeClock clock;
    std::unique_ptr<QWidget> root;

    AppFixture()
    {
        StandardFolders::setRoot(dir.path());
        prefs = std::make_unique<Preferences>(dir.filePath("prefs.sqlite"));
        Preferences::setInstance(prefs.get());
        SecureStore::setInstance(&store);
        clock.install();
        root = std::make_unique<QWidget>();
        root->resize(1280, 800);
        root->show();
        AppStartup::setRootView(root.get());
        DesktopUpdater::instance().resetForTest();
        // The update check after the first frame meets a closed loopback port, not the network.
        qputenv("KESTOVAR_API_BASE", "http://127.0.0.1:1/api/");
        Notices::resetErrorMemory();
    }

    ~AppFixture()
    {
        AppStartup::resetForTest();
        AppStartup::setRootView(nullptr);
        root.reset();
        DesktopUpdater::instance().resetForTest();
        qputenv("KESTOVAR_API_BASE", QByteArray()); // emptied, not removed: see the test main
        SecureStore::setInstance(nullptr);
        Preferences::setInstance(nullptr);
        StandardFolders::setRoot({});
        Clock::setInstance(nullptr);
    }
};
