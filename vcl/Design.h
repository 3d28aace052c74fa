// The design-time description of a form: one row per component, read by the form loader on every platform.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum class ComponentKind { Label, SpinEdit, ComboBox, Button, SkinData, Timer };

// Colours are 0x00BBGGRR, as the Windows colour type; kDefaultColor means the system's own colour.
constexpr uint32_t kDefaultColor = 0xFFFFFFFF;

struct FontDesign {
    std::u16string_view face;
    int height; // character height in pixels at 96 pixels per inch
    uint32_t color;
    bool underline;
};

struct ComponentDesign {
    ComponentKind kind;
    std::string_view name;
    int left = 0, top = 0, width = 0, height = 0;
    std::u16string_view text = {};      // caption, or the initial text of an edit
    int tabOrder = -1;                  // -1: not a tab stop
    const FontDesign* font = nullptr;   // nullptr: the form's font
    bool handCursor = false;            // a label: the hand cursor marks it as a link
    std::string_view focusControl = {}; // a label: the control whose purpose its text states
    int tag = 0;
    int interval = 0;                                // timer: milliseconds
    bool enabled = false;                            // timer: running from creation; skin: active
    int disableTag = 0;                              // skin: controls with this tag stay unskinned
    std::span<const std::u16string_view> items = {}; // combo box rows
    std::string_view data = {};                      // skin: the skin itself
};

struct FormDesign {
    std::string_view name;
    std::u16string_view caption;
    int clientWidth, clientHeight;
    FontDesign font;
    std::span<const ComponentDesign> components;
};
