// How the web engine paints pages: on the GPU (its default) or on the CPU.
// Where the only GL is a software one (a virtual display without a graphics
// card, a virtual machine without 3D, no graphics driver), painting on the
// GPU goes through Mesa's software rasterizer and the page process crashes
// now and then as it ends: its GPU painting threads, ending, trip the GL
// dispatch library's count of current contexts (it goes below zero and the
// library aborts). Painting on the CPU has no such threads. Hardware GL
// keeps painting on the GPU.
#pragma once

#include <string_view>

namespace vantory::shell::gtk {

// The GL that the machine offers the engine's page processes.
enum class GlKind {
  hardware,       // a device with a driver of its own
  software_only,  // nothing but Mesa's software rasterizer
  unknown,        // EGL could not tell (no device enumeration)
};

enum class PaintingMode { engine_default, cpu };

// The engine's own variable: set to "1" it paints on the CPU, to anything
// else on the GPU.
inline constexpr const char* cpu_painting_variable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// The choice for a machine: on the CPU where the GL is software only; the
// engine's default elsewhere, and whenever the user set the variable.
PaintingMode choose_painting_mode(GlKind gl, bool set_by_user);

// Names a Mesa driver (or GL renderer) that rasterizes on the CPU.
bool is_software_driver(std::string_view name);

// Asks EGL for the machine's devices (no driver is loaded for the software
// one): software only unless a device other than Mesa's software device
// initializes with a driver that is not a software one. A virtual GPU
// without 3D has a render node, but Mesa drives it in software or not at all.
GlKind probe_gl();

// At start-up, before GTK and the first web view (the page processes take
// the environment they start with): sets the engine's variable where the
// choice is painting on the CPU.
void choose_page_painting();

}  // namespace vantory::shell::gtk
