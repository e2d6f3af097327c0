/*
 * Tests how window messages reach the app. Wheel deltas become whole notches, which are added to
 * both input sets of whichever Input is installed. System key messages return 0, and a close
 * message raises a global flag. Copied data goes to the protocol URL handler, cut at its first
 * NUL. The Alt+F4 check needs a left or right Alt and F4 both down.
 */
#include "app/main_loop.h"
#include "app/window_procedure.h"
#include "core/input.h"
#include "platform/virtual_keys.h"

#include <gtest/gtest.h>

namespace
{
// A window system with nothing going on: the wheel is all these tests feed.
class StillSource : public InputSource
{
public:
    // Every query reports an absent, idle window, so only the wheel messages sent below can change
    // the scroll values.
    bool WindowExists() const override { return false; }
    bool WindowIsForeground() const override { return false; }
    uint64_t TimeMs() const override { return 0; }
    void ClientSize(int& w, int& h) const override { w = h = 0; }
    void CursorPosition(int& x, int& y) const override { x = y = 0; }
    bool KeyDown(int) const override { return false; }
};

platform::WindowMessage Wheel(int delta)
{
    platform::WindowMessage message;
    message.type = platform::MessageType::MouseWheel;
    message.wheelDelta = delta;
    return message;
}
} // namespace

TEST(WindowProcedure, WheelNotchesTruncateTowardZero)
{
    const struct
    {
        int delta;
        int notches;
    } cases[] = {{119, 0}, {120, 1}, {-240, -2}, {-119, 0}, {359, 2}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(WheelNotches(c.delta), c.notches) << c.delta;
}

TEST(WindowProcedure, WheelLandsInBothInputSets)
{
    StillSource source;
    Input input(source, {});
    // WndProc sends wheel messages to whichever Input is installed, and clearing it afterwards
    // keeps later tests from writing into this stack object.
    InstallInput(&input);
    for (int delta : {120, 119, 120, -240, 240})
        EXPECT_EQ(WndProc(Wheel(delta)), 0);
    InstallInput(nullptr);
    // The deltas give 1 + 0 + 1 - 2 + 2 notches, so both sets end at 2.
    EXPECT_EQ(input.main().scroll.load(), 2.0f);
    EXPECT_EQ(input.game().scroll.load(), 2.0f);
}

TEST(WindowProcedure, SystemKeysAreSwallowedAndCloseSetsTheFlag)
{
    for (auto type :
         {platform::MessageType::SysKeyDown, platform::MessageType::SysKeyUp, platform::MessageType::SysChar})
    {
        platform::WindowMessage message;
        message.type = type;
        EXPECT_EQ(WndProc(message), 0);
    }
    EXPECT_FALSE(g_windowClosed);
    platform::WindowMessage close;
    close.type = platform::MessageType::Close;
    WndProc(close);
    EXPECT_TRUE(g_windowClosed);
    // The flag is global, so it is reset for any test that runs later.
    g_windowClosed = false;
}

TEST(WindowProcedure, CopyDataHandsOverTheTextUpToItsNul)
{
    std::string received = "none";
    SetProtocolUrlHandler([&](const std::string& url) { received = url; });
    platform::WindowMessage message;
    message.type = platform::MessageType::CopyData;
    // The data is twenty characters of URL, a NUL, then four more bytes; the explicit length of 25
    // keeps the tail in the string, so the check shows it gets cut off.
    message.data = std::string("ravelwick://replay/5\0tail", 25);
    WndProc(message);
    SetProtocolUrlHandler(nullptr);
    EXPECT_EQ(received, "ravelwick://replay/5");
}

TEST(MainLoop, AltF4EndsTheLoopOnlyWithBothDown)
{
    const struct
    {
        int32_t leftAlt;
        int32_t rightAlt;
        int32_t f4;
        bool ends;
    } cases[] = {
        {kKeyUp, kKeyUp, kKeyUp, false},
        {kKeyPressed, kKeyUp, kKeyUp, false},
        {kKeyUp, kKeyUp, kKeyHeld, false},
        {kKeyPressed, kKeyUp, kKeyPressed, true},
        {kKeyHeld, kKeyUp, kKeyPressed, true},
        {kKeyUp, kKeyHeld, kKeyHeld, true},
        {kKeyDoubleTap, kKeyUp, kKeyDoubleTap, true},
        {kKeyReleased, kKeyUp, kKeyHeld, false},
        {kKeyHeld, kKeyUp, kKeyReleased, false},
        {kKeyReleased, kKeyReleased, kKeyReleased, false},
    };
    // Pressed, held and double-tap count as down, while released and up do not, and either side's
    // Alt will do.
    for (const auto& c : cases)
    {
        InputDevices input;
        input.keys[vk::LeftMenu] = c.leftAlt;
        input.keys[vk::RightMenu] = c.rightAlt;
        input.keys[vk::F4] = c.f4;
        EXPECT_EQ(AltF4Held(input), c.ends) << c.leftAlt << " " << c.rightAlt << " " << c.f4;
    }
    // The generic Alt code alone does not count.
    InputDevices generic;
    generic.keys[vk::Menu] = kKeyHeld;
    generic.keys[vk::F4] = kKeyHeld;
    EXPECT_FALSE(AltF4Held(generic));
}
