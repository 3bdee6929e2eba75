// The backends of the native build: "sdl", the default, and "sim".
#include <memory>

#include "platform/backend.h"

namespace platform {

namespace sim {
std::unique_ptr<Backend> CreateBackend();
}  // namespace sim
namespace sdl {
std::unique_ptr<Backend> CreateBackend();
}  // namespace sdl

const BackendEntry kBackends[] = {
    {"sdl", &sdl::CreateBackend},
    {"sim", &sim::CreateBackend},
    {nullptr, nullptr},
};

}  // namespace platform
