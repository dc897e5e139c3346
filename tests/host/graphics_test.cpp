#include <gtest/gtest.h>

#include "host/graphics.h"

TEST(Graphics, Builds) { EXPECT_EQ(getmaxx(), 639); }
