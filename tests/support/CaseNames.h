#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace testing_support {

// A case's description as a test name: letters, digits and '_' for anything else.
inline std::string caseName(std::string_view description) {
    std::string name(description);
    for (char& ch : name) {
        const bool plain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
        if (!plain) ch = '_';
    }
    return name.empty() ? "_" : name;
}

// For INSTANTIATE_TEST_SUITE_P: each case named by its name field.
struct ByName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return caseName(info.param.name);
    }
};

}  // namespace testing_support
