/*
 * Parses the shipped Protocol.ini under the source folder on first use and hands the same
 * read-only settings object to every later caller.
 */
#pragma once
// The shipped example values of Protocol.ini, loaded once for tests.
#include <gtest/gtest.h>

#include <string>

#include "common/protocol_settings.h"

#ifndef KES_SOURCE_DIR
#error "KES_SOURCE_DIR must be defined by the build"
#endif

inline std::string ExamplesDir() {
    return std::string(KES_SOURCE_DIR) + "/examples";
}

inline const ProtocolSettings& ExampleSettings() {
    static const ProtocolSettings settings = [] {
        ProtocolSettings s;
        std::string error;
        // A failed load is reported once, in the test that asks first; later callers get the same
        // object without a second report.
        if (!LoadProtocolSettings(ExamplesDir() + "/Protocol.ini", s, error))
            ADD_FAILURE() << error;
        return s;
    }();
    return settings;
}
