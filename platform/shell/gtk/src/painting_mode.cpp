/*
 * Decides, before any page process starts, whether pages paint on the CPU, by asking EGL which
 * devices the machine has. probe_gl needs the client extensions for device enumeration and
 * platform devices. It skips devices that report Mesa's software device and returns hardware at
 * the first other device whose display initializes with a driver that is_software_driver does not
 * name. choose_page_painting skips the probe when the engine's variable is already set, and sets
 * it to 1 only when the probe finds software alone.
 */
#include "painting_mode.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "vantory/util/log.h"

namespace vantory::shell::gtk {

namespace {

// An extension list of EGL: names separated by spaces.
bool lists_extension(const char* extensions, std::string_view name) {
  if (!extensions) return false;
  std::string_view rest(extensions);
  while (!rest.empty()) {
    const std::size_t end = rest.find(' ');
    // Whole names only: "EGL_EXT_platform" does not match "EGL_EXT_platform_device". With end at
    // npos, substr takes the rest of the text and the loop then stops.
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

template <typename Function>
Function egl_function(const char* name) {
  // EGL hands out its extensions' functions untyped.
  return reinterpret_cast<Function>(eglGetProcAddress(name));
}

// The device's driver, where its display initializes: a driver of its own
// unless Mesa names a software one. The display goes again at once.
bool drives_in_hardware(EGLDeviceEXT device) {
  const auto get_platform_display = egl_function<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
  if (!get_platform_display) return false;
  // A null attribute list asks for the device's display with default attributes.
  EGLDisplay display = get_platform_display(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
  bool hardware = true;
  if (lists_extension(eglQueryString(display, EGL_EXTENSIONS), "EGL_MESA_query_driver")) {
    const auto driver_name = egl_function<PFNEGLGETDISPLAYDRIVERNAMEPROC>("eglGetDisplayDriverName");
    const char* name = driver_name ? driver_name(display) : nullptr;
    // A driver that gives no name counts as hardware, and so does any display without the Mesa
    // query-driver extension, through the initial true.
    hardware = !name || !is_software_driver(name);
  }
  // Terminated before returning, so the probe leaves no initialized display behind.
  eglTerminate(display);
  return hardware;
}

}  // namespace

PaintingMode choose_painting_mode(GlKind gl, bool set_by_user) {
  // unknown keeps the engine's default: only a positive finding of software GL switches to the
  // CPU.
  return gl == GlKind::software_only && !set_by_user ? PaintingMode::cpu : PaintingMode::engine_default;
}

bool is_software_driver(std::string_view name) {
  static constexpr std::array<std::string_view, 4> software{"swrast", "kms_swrast", "llvmpipe", "softpipe"};
  // A renderer string goes on after its name: "llvmpipe (LLVM 15.0.6, 256 bits)".
  const std::string_view first = name.substr(0, name.find(' '));
  for (const std::string_view driver : software) {
    if (first == driver) return true;
  }
  return false;
}

GlKind probe_gl() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!lists_extension(client, "EGL_EXT_device_enumeration") || !lists_extension(client, "EGL_EXT_platform_device")) {
    return GlKind::unknown;
  }
  const auto query_devices = egl_function<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
  const auto query_device_string = egl_function<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
  EGLint count = 0;
  // This first call, with no array, only asks for the count.
  if (!query_devices || !query_device_string || !query_devices(0, nullptr, &count) || count <= 0) {
    return GlKind::unknown;
  }
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  if (!query_devices(count, devices.data(), &count)) return GlKind::unknown;
  // The second call may report fewer devices than the first, so the list is cut to match.
  devices.resize(static_cast<std::size_t>(count));
  for (EGLDeviceEXT device : devices) {
    // Mesa's software device is skipped without initializing a display for it.
    if (lists_extension(query_device_string(device, EGL_EXTENSIONS), "EGL_MESA_device_software")) continue;
    if (drives_in_hardware(device)) return GlKind::hardware;
  }
  // Also the result when no listed device initialized at all.
  return GlKind::software_only;
}

void choose_page_painting() {
  const bool set_by_user = std::getenv(cpu_painting_variable) != nullptr;
  // The user's own setting needs no probe.
  if (set_by_user) return;
  const GlKind gl = probe_gl();
  if (choose_painting_mode(gl, set_by_user) != PaintingMode::cpu) return;
  // With overwrite 0, setenv leaves any value already present in place.
  setenv(cpu_painting_variable, "1", /*overwrite=*/0);
  util::log::info("pages are painted on the CPU: the only GL here is a software one");
}

}  // namespace vantory::shell::gtk
