#pragma once

#include <QDir>
#include <QTemporaryDir>

// The programs write into the home (the settings, the file types, launchers): each test program
// gets a home of its own, so that parallel tests do not share those files.
struct TestHome
{
    QTemporaryDir dir;
    TestHome()
    {
        for (const char *folder : {"", "/.config", "/.local/share", "/.cache"})
            QDir().mkpath(dir.path() + QLatin1String(folder));
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QLatin1String("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QLatin1String("/.local/share")).toUtf8());
        qputenv("XDG_CACHE_HOME", (dir.path() + QLatin1String("/.cache")).toUtf8());
    }
};
