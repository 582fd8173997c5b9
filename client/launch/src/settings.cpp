#include <ostrel/launch/settings.hpp>

namespace ostrel::launch {

// No outside service is known to this program yet: every address lies under the reserved
// .invalid domain, which never resolves, until the real addresses are configured.
ProductSettings ProductSettings::program() {
  return ProductSettings{
      .hub_list_url = "https://hub.ostrel.invalid/api/servers",
      .xml_list_url = "https://list.ostrel.invalid/servers.xml",
      .kc1999_host = "kc1999.ostrel.invalid",
      .dat_pages =
          {
              "https://rimbeltide.ostrel.invalid/download",
              "https://classickce.ostrel.invalid/customgh",
              "https://zivivovidivur.ostrel.invalid/files",
              "https://zivivovidivur.ostrel.invalid/files",
          },
  };
}

}  // namespace ostrel::launch
