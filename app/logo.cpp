/*
 * Finds the start-up picture and shows it in a frame, holding up the caller for the given time.
 */
#include "app/logo.h"

#include <filesystem>
#include <system_error>

#include "gui/bevel.h"
#include "gui/graphic.h"
#include "host/clock.h"
#include "host/graphics.h"

namespace {
constexpr const char* kLogoName = "vyxlogo.pcx";
}

std::string LogoFile(const std::string& SystPath) {
  // A SystPath that is set settles the matter: the file is not tested and no other place is tried.
  if (!SystPath.empty()) return SystPath + kLogoName;
  std::error_code ec;
  if (std::filesystem::exists(kLogoName, ec)) return kLogoName;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / kLogoName;
    if (std::filesystem::exists(beside, ec)) return beside.string();
  }
  return kLogoName;
}

void ShowLogo(DEFAULTS& CurStat) { ShowLogo(path_field(CurStat.SystPath)); }

void ShowLogo(const std::string& SystPath, unsigned wait_ms, void (*shown)()) {
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  const std::string file = LogoFile(SystPath);
  graphic picture(cx - 125, cy - 87, 0, 1, file.c_str());
  // The 250 by 174 picture that logogen draws leaves 10 pixels free left and right and 11 above
  // and below in this 270 by 196 frame.
  bevel frame(cx - 135, cy - 98, 270, 196, 2, 3, LIGHTGRAY, 1);
  frame.show();
  picture.show();
  if (shown) shown();
  delay(wait_ms);
  frame.hide();
}
