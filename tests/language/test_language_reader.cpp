#include "app/LanguageFile.h"

#include <gtest/gtest.h>

TEST(LanguageReader, Placeholder) {
    EXPECT_EQ(xmlResultText(0), "No error");
}
