// The backends of the browser build: "web", the default, and "sim".
#include <memory>

#include "platform/backend.h"

namespace platform {

namespace sim {
std::unique_ptr<Backend> CreateBackend();
}  // namespace sim
namespace web {
std::unique_ptr<Backend> CreateBackend();
}  // namespace web

const BackendEntry kBackends[] = {
    {"web", &web::CreateBackend},
    {"sim", &sim::CreateBackend},
    {nullptr, nullptr},
};

}  // namespace platform
