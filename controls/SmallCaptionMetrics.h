#pragma once

// Fixed metrics of the small tool-window caption that the program draws itself, in
// pixels. They stand in for the system's small-caption metrics so that every tool
// window, and every test, sees the same sizes on every desktop.
namespace tw::metrics {

inline constexpr int SmallCaptionHeight = 18; // height of a tool-window title bar
inline constexpr int SmallButtonWidth = 16;   // width of a small caption button
inline constexpr int SmallButtonHeight = 16;  // height of a small caption button
inline constexpr int Border = 1;              // thin border around the title bar's content
inline constexpr int ResizeFrame = 3;         // the sizeable frame around a floating tool window

} // namespace tw::metrics
