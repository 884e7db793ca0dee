#pragma once
// The login's services on this machine, as the programs use them: a ClientSystem that starts
// clients itself and remembers them, so a run can end exactly the clients it launched. X11
// (platform_client_system.h) and Windows (win32_client_system.h) each have one.

#include "orlo/login/client_system.h"
#include "orlo/platform/wine.h"

#include <cstdint>
#include <vector>

namespace orlo {

class LaunchingClientSystem : public ClientSystem {
public:
    // How Windows programs are started where they are not native (X11: through Wine). A
    // system that runs them natively keeps the settings and needs none.
    virtual void setWine(WineSettings wine) = 0;
    virtual WineSettings wine() const = 0;
    // The clients this system launched that still run, ascending.
    virtual std::vector<std::uint32_t> LaunchedClients() = 0;
};

}  // namespace orlo
