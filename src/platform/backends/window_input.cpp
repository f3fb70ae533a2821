// window_input.cpp - the window's events in: keys, characters, the mouse and the window's
// own events, turned into the type-ahead (KeyBuffer) and pointer events.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "key_codes.h"
#include "pointer.h"
#include "presenter.h"
#include "window_presenter.h"

namespace {
// The window's keys by their names in the one table of PC key codes (key_codes.h).
struct NamedSdlKey {
    SDL_Keycode key;
    std::string_view name;
};

// Keys without a character, and keys with a control character, which SDL never sends as text.
constexpr NamedSdlKey namedKeys[] = {
    {SDLK_UP, "up"},        {SDLK_DOWN, "down"},
    {SDLK_LEFT, "left"},    {SDLK_RIGHT, "right"},
    {SDLK_HOME, "home"},    {SDLK_END, "end"},
    {SDLK_PAGEUP, "pgup"},  {SDLK_PAGEDOWN, "pgdn"},
    {SDLK_INSERT, "ins"},   {SDLK_DELETE, "del"},
    {SDLK_F1, "f1"},        {SDLK_F2, "f2"},
    {SDLK_F3, "f3"},        {SDLK_F4, "f4"},
    {SDLK_F5, "f5"},        {SDLK_F6, "f6"},
    {SDLK_F7, "f7"},        {SDLK_F8, "f8"},
    {SDLK_F9, "f9"},        {SDLK_F10, "f10"},
    {SDLK_F11, "f11"},      {SDLK_F12, "f12"},
    {SDLK_RETURN, "enter"}, {SDLK_KP_ENTER, "enter"},
    {SDLK_ESCAPE, "esc"},   {SDLK_BACKSPACE, "backspace"},
    {SDLK_TAB, "tab"},
};

// The keypad acts as the cursor block when it types no digit (Num Lock off).
constexpr NamedSdlKey keypadKeys[] = {
    {SDLK_KP_8, "up"},  {SDLK_KP_2, "down"}, {SDLK_KP_4, "left"}, {SDLK_KP_6, "right"}, {SDLK_KP_7, "home"},
    {SDLK_KP_1, "end"}, {SDLK_KP_9, "pgup"}, {SDLK_KP_3, "pgdn"}, {SDLK_KP_0, "ins"},   {SDLK_KP_PERIOD, "del"},
};

template <std::size_t n>
const PcKey* pcKeyOf(const NamedSdlKey (&table)[n], SDL_Keycode key) {
    for (const NamedSdlKey& entry : table)
        if (entry.key == key) return findPcKey(entry.name);
    return nullptr;
}

// The screen pixel (one axis) that the surface position shows: the canvas pixel there (the
// first of those it shows when the canvas is scaled down), less where the screen starts in the
// canvas; -1 before the screen, `size` after it.
int screenPixelAt(const AxisScale& axis, int at, int screenFirst, int size) {
    if (axis.span <= 0 || at < axis.first) return -1;
    if (at >= axis.first + axis.span) return size;
    const int pixel = axis.sources[static_cast<std::size_t>(at - axis.first)] - screenFirst;
    return std::clamp(pixel, -1, size);
}
}  // namespace

void SdlPresenter::handle(const SDL_Event& event) {
    settleKeypad(event.type == SDL_TEXTINPUT);
    switch (event.type) {
        case SDL_QUIT: keys.breakRequested = true; break;
        case SDL_SYSWMEVENT: handleX11Event(*event.syswm.msg); break;
        case SDL_WINDOWEVENT: handleWindowEvent(event.window); break;
        case SDL_KEYDOWN: handleKeyDown(event.key); break;
        case SDL_TEXTINPUT: handleText(event.text.text); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            handlePointer(event.type == SDL_MOUSEBUTTONDOWN ? PointerAction::press : PointerAction::release,
                          event.button.button, event.button.x, event.button.y);
            break;
        case SDL_MOUSEMOTION: handlePointer(PointerAction::move, 0, event.motion.x, event.motion.y); break;
        // SDL's texture behind a surface on drivers without their own (see startVideo).
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: redrawPending = true; break;
        default: break;
    }
}

void SdlPresenter::handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: keys.breakRequested = true; break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED: redrawPending = true; break;
        default: break;
    }
}

void SdlPresenter::handleKeyDown(const SDL_KeyboardEvent& event) {
    const SDL_Keycode key = event.keysym.sym;
    const bool ctrl = event.keysym.mod & KMOD_CTRL, alt = event.keysym.mod & KMOD_ALT;
    // A held key repeats: neither the repeat nor the text that comes with it is a new press.
    repeatedKey = event.repeat != 0;
    if (repeatedKey) return;
    if (ctrl && (key == SDLK_PAUSE || key == SDLK_c)) {
        keys.breakRequested = true;
        return;
    }
    if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) toggleFullScreen();
    // With Ctrl held SDL sends no text, so the control codes 1..26 are made here.
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
        program->keyBufferPush(keys, static_cast<std::uint8_t>(key - SDLK_a + 1), false);
        return;
    }
    if (const PcKey* pc = pcKeyOf(namedKeys, key)) {
        pushKey(*pc);
        return;
    }
    // Whether a keypad key types a digit shows only in the TEXTINPUT that follows it: SDL's
    // Num Lock modifier can disagree with the X server's after a lock change while unfocused.
    keypadPending = pcKeyOf(keypadKeys, key);
}

void SdlPresenter::pushKey(const PcKey& key) { program->keyBufferPush(keys, key.code, key.extended); }

void SdlPresenter::settleKeypad(bool typedText) {
    if (keypadPending && !typedText) pushKey(*keypadPending);
    keypadPending = nullptr;
}

// One TEXTINPUT may carry several characters; each becomes its code page 437 byte. SDL's
// iconv skips what code page 437 cannot hold; without iconv only ASCII gets through. The text
// of a repeated key event is dropped with it.
void SdlPresenter::handleText(const char* utf8) {
    if (repeatedKey) {
        repeatedKey = false;
        return;
    }
    const std::size_t length = std::strlen(utf8);
    if (char* cp437 = SDL_iconv_string("CP437", "UTF-8", utf8, length + 1)) {
        for (const char* c = cp437; *c; ++c) program->keyBufferPush(keys, static_cast<std::uint8_t>(*c), false);
        SDL_free(cp437);
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(utf8[i]);
        if (byte < 0x80) program->keyBufferPush(keys, byte, false);
    }
}

// SDL numbers the buttons left 1, middle 2, right 3, as PointerEvent does; others are dropped.
// Window coordinates become surface pixels by the ratio of their sizes (equal but on high-DPI
// screens).
void SdlPresenter::handlePointer(PointerAction action, int button, int x, int y) {
    if (action != PointerAction::move && (button < 1 || button > 3)) return;
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    if (windowW > 0 && windowH > 0 && surfaceW > 0 && surfaceH > 0) {
        x = static_cast<int>(std::int64_t{x} * surfaceW / windowW);
        y = static_cast<int>(std::int64_t{y} * surfaceH / windowH);
    }
    PointerEvent event;
    event.action = action;
    event.button = action == PointerAction::move ? 0 : button;
    const PixelRect& screen = composer.layout.screen;
    event.x = screenPixelAt(columns, x, screen.x, width);
    event.y = screenPixelAt(rows, y, screen.y, height);
    event.shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
    pointerPush(keys, event);
}

// A window always shows the cursor; full screen only while the scene editor runs.
void SdlPresenter::showCursorWhenEditing() {
    const bool wanted = !fullScreen || program->viewCursorShown();
    if (wanted == cursorShown) return;
    SDL_ShowCursor(wanted ? SDL_ENABLE : SDL_DISABLE);
    cursorShown = wanted;
}
