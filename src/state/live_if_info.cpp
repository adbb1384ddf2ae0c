// SPDX-License-Identifier: LGPL-2.1-or-later
// What the kernel holds for an interface: the hardware address of an interface number
// (when the configuration records none) and the live address and netmask of the HA alias
// of a configured interface.
#include <arpa/inet.h>
#include <errno.h>
#include <net/if.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "base/no_throw.h"
#include "base/unique_fd.h"
#include "conf/if_settings.h"
#include "conf/type_keys.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"

// The interface settings' unit: these are the settings' live side.
static constexpr char kLogUnit[] = "conf";

namespace {

// Joined to an interface name by a colon, so ovs_eth0 is looked up as ovs_eth0:HA.
constexpr char kAliasLabel[] = "HA";
constexpr int kIfNameSize = 16;

// Asks for an IPv4 address of the alias interface into out (dotted); false after logging.
bool AliasAddressGet(int sock, const char *alias, unsigned long request, char *out, int outSize, bool netmask) {
  // Emptied before the request, so a failed lookup leaves an empty string rather than stale text.
  // The caller must pass outSize above zero, since a negative one would turn into a huge length
  // here.
  memset(out, 0, static_cast<size_t>(outSize));
  struct ifreq ifr;
  memset(&ifr, 0, sizeof ifr);
  snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", alias);
  if (ioctl(sock, request, &ifr) != 0) {
    if (netmask)
      HA_LOG_ERR("ioctl mask addr failed - %s: %m", ifr.ifr_name);
    else
      HA_LOG_ERR("ioctl addr failed - %s: %m", ifr.ifr_name);
    return false;
  }
  // The kernel's answers to the address and netmask requests share one union in ifreq, so ifr_addr
  // reads either.
  const struct sockaddr_in *sin = reinterpret_cast<const struct sockaddr_in *>(&ifr.ifr_addr);
  char text[INET_ADDRSTRLEN] = {0};
  inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text);
  // Sixteen bytes hold the longest dotted address with its terminator; a smaller buffer gets the
  // text cut.
  snprintf(out, static_cast<size_t>(outSize), "%s", text);
  // Also reached with an outSize of 1, where only the terminator fits.
  if (out[0] == '\0') {
    if (netmask)
      HA_LOG_ERR("ioctl mask failed - %s", ifr.ifr_name);
    else
      HA_LOG_ERR("ioctl ip failed - %s", ifr.ifr_name);
    return false;
  }
  return true;
}

}  // namespace

static int KOVAHAGetMacUnguarded(unsigned int number, char *buf, unsigned int size) {
  kovaha::PriorityBracket bracket;
  if (buf == nullptr || size == 0) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (KOVAHAIsRunning() != 0) {
    memset(buf, 0, size);
    if (KOVAHAGetConf(HA_CONF_MAC, static_cast<int>(number), buf, static_cast<int>(size)) == 0) return 0;
  } else {
    HA_LOG_INFO("HA is not running");
  }
  // Not recorded: the interface's own hardware address.
  struct ifreq ifr;
  memset(&ifr, 0, sizeof ifr);
  snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "ovs_eth%u", number);
  kovaha::UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!sock.valid()) return -1;
  if (ioctl(sock.get(), SIOCGIFHWADDR, &ifr) != 0) {
    HA_LOG_ERR("Failed to get original mac: %s. %s", ifr.ifr_name, strerror(errno));
    return -1;
  }
  const unsigned char *hw = reinterpret_cast<const unsigned char *>(ifr.ifr_hwaddr.sa_data);
  snprintf(buf, size, "%02x:%02x:%02x:%02x:%02x:%02x", hw[0], hw[1], hw[2], hw[3], hw[4], hw[5]);
  return 0;
}

int KOVAHAGetMac(unsigned int number, char *buf, unsigned int size) {
  return kovaha::NoThrow(-1, [&] { return KOVAHAGetMacUnguarded(number, buf, size); });
}

static int KOVAHAGetRelatedIFInfoUnguarded(const char *ifname, char *ip, int ipSize, char *netmask, int netmaskSize) {
  kovaha::PriorityBracket bracket;
  const bool wantIp = ip != nullptr && ipSize > 0;
  const bool wantNetmask = netmask != nullptr && netmaskSize > 0;
  if (!wantIp && !wantNetmask) {
    HA_ERR_SET(ERR_BAD_PARAMETER);
    return -1;
  }
  if (KOVAHAIsRunning() == 0) {
    HA_ERR_SET(ERR_NOT_SUPPORTED);
    return -1;
  }
  char mainIf[kIfNameSize] = {0};
  if (ifname == nullptr || ifname[0] == '\0') {
    if (KOVAHAGetConf(HA_CONF_IF_MAIN, 0, mainIf, sizeof mainIf) != 0) {
      HA_LOG_ERR("Failed to get HA main interface");
      return -1;
    }
    ifname = mainIf;
  }
  if (kovaha::HAInterfaceEnabledGet(ifname) != 1) return -1;
  kovaha::UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!sock.valid()) {
    HA_LOG_ERR("Failed to open %s for ha.", ifname);
    return -1;
  }
  char alias[IFNAMSIZ * 2] = {0};
  snprintf(alias, sizeof alias, "%s:%s", ifname, kAliasLabel);
  if (wantIp && !AliasAddressGet(sock.get(), alias, SIOCGIFADDR, ip, ipSize, false)) return -1;
  if (wantNetmask && !AliasAddressGet(sock.get(), alias, SIOCGIFNETMASK, netmask, netmaskSize, true)) return -1;
  return 0;
}

int KOVAHAGetRelatedIFInfo(const char *ifname, char *ip, int ipSize, char *netmask, int netmaskSize) {
  return kovaha::NoThrow(-1, [&] { return KOVAHAGetRelatedIFInfoUnguarded(ifname, ip, ipSize, netmask, netmaskSize); });
}
