#pragma once

// What a plugin that another user could put beside a program does when it is loaded: a marker line
// (the plugin, the process and its user), which the test looks for.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

struct Marker
{
    explicit Marker(const char *kind)
    {
        if (const char *file = std::getenv("QUORVELIX_PLUGIN_MARKER"))
            if (FILE *out = std::fopen(file, "a")) {
                std::fprintf(out, "%s loaded into pid %d uid %d\n", kind, int(::getpid()), int(::geteuid()));
                std::fclose(out);
            }
    }
};
