#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

extern char** environ;

namespace vorant::test
{
/** The array of C strings, ended by a null pointer, that posix_spawn takes as a child's
    arguments or environment: pointers into strings, which must outlive it. */
inline std::vector<char*> spawnStrings (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}

/** This process's environment without the entries that start with any of the prefixes
    ("NAME=" for a variable). */
inline std::vector<std::string> environmentWithout (const std::vector<std::string>& prefixes)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
    {
        bool dropped = false;
        for (const auto& prefix : prefixes)
            dropped = dropped || std::strncmp (*e, prefix.c_str(), prefix.size()) == 0;
        if (! dropped)
            environment.emplace_back (*e);
    }
    return environment;
}
} // namespace vorant::test
