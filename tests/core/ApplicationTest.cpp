#include "core/Application.h"

#include <gtest/gtest.h>

using daReda::Application;

namespace {

class Program : public Application {
public:
    explicit Program(int status) : status(status) {}
    int Run(int argc, char**) override { return status + argc; }
    int status;
};

} // namespace

TEST(Application, TheMostRecentlyConstructedIsTheInstance) {
    EXPECT_EQ(Application::Instance(), nullptr);
    {
        Program first(10);
        EXPECT_EQ(Application::Instance(), &first);
        Program second(20);
        EXPECT_EQ(Application::Instance(), &second);
        EXPECT_EQ(Application::Instance()->Run(2, nullptr), 22);
    }
    EXPECT_EQ(Application::Instance(), nullptr);
}
