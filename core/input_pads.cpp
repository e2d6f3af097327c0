/*
 * Opens the joysticks that OIS finds for the main window and wraps each one in a GamePad.
 * OpenGamePads builds one input system, which lives in a function-local static until the process
 * ends. It then creates at most kMaxPads joystick objects and hands them out as OisPad values. Any
 * OIS or standard exception ends the search with one log line and returns the pads made so far.
 * Each OisPad reads its component counts once, at construction. After that, Capture stores the
 * device state, and the getters only read what the last Capture stored.
 */
#include "core/input_pads.h"

#include "core/debug_stream.h"
#include "core/input_devices.h"
#include "platform/window.h"

#include <OIS.h>

#include <exception>
#include <string>

namespace
{
// Owns the OIS input system; freed only at exit, after every pad.
struct PadSystem
{
    OIS::InputManager* manager = nullptr;
};

class OisPad : public GamePad
{
public:
    // Component counts are read once here. If the query throws, the pad reports no axes, hats or
    // buttons instead of failing construction.
    explicit OisPad(OIS::JoyStick* stick) : stick_(stick)
    {
        try
        {
            axes_ = stick_->getNumberOfComponents(OIS::OIS_Axis);
            hats_ = stick_->getNumberOfComponents(OIS::OIS_POV);
            buttons_ = stick_->getNumberOfComponents(OIS::OIS_Button);
        }
        catch (...)
        {
            axes_ = hats_ = buttons_ = 0;
        }
        // Hat reads only the first four hat slots, so the reported count is capped to match.
        if (hats_ > 4)
            hats_ = 4;
    }

    int AxisCount() const override { return axes_; }
    int HatCount() const override { return hats_; }
    int ButtonCount() const override { return buttons_; }

    void Capture() override
    {
        try
        {
            stick_->capture();
        }
        catch (...)
        {
            // A pad that fails to read keeps its last state.
        }
    }

    // An out-of-range index, negative or past the device's axis list, reads as 0 instead of
    // indexing the vector.
    int Axis(int axis) const override
    {
        const OIS::JoyStickState& state = stick_->getJoyStickState();
        return axis >= 0 && static_cast<size_t>(axis) < state.mAxes.size()
                   ? state.mAxes[static_cast<size_t>(axis)].abs
                   : 0;
    }

    unsigned Hat(int hat) const override
    {
        if (hat < 0 || hat >= 4)
            return 0;
        // Each compass bit of the OIS direction maps to one GamePad bit, so a diagonal such as
        // north-east gives kHatUp | kHatRight, which is 9.
        int direction = stick_->getJoyStickState().mPOV[hat].direction;
        unsigned bits = 0;
        if (direction & OIS::Pov::North)
            bits |= kHatUp;
        if (direction & OIS::Pov::South)
            bits |= kHatDown;
        if (direction & OIS::Pov::West)
            bits |= kHatLeft;
        if (direction & OIS::Pov::East)
            bits |= kHatRight;
        return bits;
    }

    bool Button(int button) const override
    {
        const OIS::JoyStickState& state = stick_->getJoyStickState();
        return button >= 0 && static_cast<size_t>(button) < state.mButtons.size() &&
               state.mButtons[static_cast<size_t>(button)];
    }

private:
    OIS::JoyStick* stick_;
    int axes_ = 0;
    int hats_ = 0;
    int buttons_ = 0;
};
} // namespace

std::vector<std::unique_ptr<GamePad>> OpenGamePads()
{
    std::vector<std::unique_ptr<GamePad>> pads;
    // An id of 0 means no main window exists. OIS needs the window id, which is passed below as a
    // decimal string.
    unsigned long window = platform::MainWindowX11Id();
    if (window == 0)
    {
        debugStream << "Input: no window, so no game pads\n";
        return pads;
    }
    static PadSystem system;
    try
    {
        OIS::ParamList params;
        params.insert({"WINDOW", std::to_string(window)});
        // These three x11 entries keep OIS from grabbing the keyboard or mouse and from hiding the
        // cursor.
        params.insert({"x11_keyboard_grab", "false"});
        params.insert({"x11_mouse_grab", "false"});
        params.insert({"x11_mouse_hide", "false"});
        system.manager = OIS::InputManager::createInputSystem(params);
        int count = system.manager->getNumberOfDevices(OIS::OISJoyStick);
        if (count > kMaxPads)
            count = kMaxPads;
        for (int i = 0; i < count; ++i)
        {
            // Each call creates the next joystick. A null result is skipped, so fewer pads than
            // count may come back.
            auto* stick =
                static_cast<OIS::JoyStick*>(system.manager->createInputObject(OIS::OISJoyStick, true));
            if (stick)
                pads.push_back(std::make_unique<OisPad>(stick));
        }
    }
    catch (const OIS::Exception& failure)
    {
        // Pads created before the exception stay in the returned list.
        debugStream << "Input: game pads unavailable: " << std::string(failure.eText ? failure.eText : "")
                    << "\n";
        return pads;
    }
    catch (const std::exception& failure)
    {
        debugStream << "Input: game pads unavailable: " << std::string(failure.what()) << "\n";
        return pads;
    }
    catch (...)
    {
        debugStream << "Input: game pads unavailable\n";
        return pads;
    }
    return pads;
}
