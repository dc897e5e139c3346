// placeholder until the runner lands
#include "host/script.h"
namespace host {
bool script_start(const std::string& path, std::string* error) {
  if (error) *error = "script " + path + ":0: scripts are not available yet";
  return false;
}
void script_stop() {}
bool script_running() { return false; }
void set_text_source(std::function<std::string()>) {}
void script_service() {}
}  // namespace host
