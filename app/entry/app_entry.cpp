// The application library's entry point, called by the UI engine that kelvora starts.

#include "Pages/Root/kelvora_app.h"

#include "kl_channels.h"

extern "C" Q_DECL_EXPORT int kl_app_main(kl::engine::AppHost* host) {
    if (!host) return 1;
    kl::runApplication(host);
    return 0;
}
