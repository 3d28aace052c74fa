// Test entry for tests that create windows: Win32 needs no set-up beyond the form layer's own.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
