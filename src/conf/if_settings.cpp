// SPDX-License-Identifier: LGPL-2.1-or-later
// Per-interface settings of the configuration, the MAC address of an interface number and
// the live address of the HA alias of an interface.
#include <arpa/inet.h>
#include <errno.h>
#include <net/if.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "base/unique_fd.h"
#include "conf/conf_keys.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"
// The one call up the layers: the service address must follow an interface write at once.
#include "kovaha_crm.h"

static constexpr char kLogUnit[] = "conf";

namespace {

constexpr char kEnabled[] = "true";
constexpr char kDisabled[] = "false";
constexpr char kAliasLabel[] = "HA";
constexpr int kEnabledFlagSize = 8;
constexpr int kIfNameSize = 16;

// The configuration slot of a network interface: its family's name key (plain interfaces
// and bonds each have their own keys) and the interface number, the slot's index.
struct IfSlot {
  HA_CONF_TYPE nameType;
  int number;

  HA_CONF_TYPE Type(HA_IF_CONF_FIELD field) const { return static_cast<HA_CONF_TYPE>(nameType + field); }
};

// Splits ifname into its slot; false after the splitter logged or recorded why.
bool IfSlotGet(const char *ifname, IfSlot *slot) {
  HA_IF_NAME_INFO info;
  if (HAGetInterfaceTypeAndIndex(ifname, info) != 0) return false;
  const bool bond = info.type == HA_IF_TYPE_BOND || info.type == HA_IF_TYPE_OVS_BOND;
  slot->nameType = bond ? HA_CONF_BOND_IF : HA_CONF_IF;
  slot->number = info.index;
  return true;
}

// 1 when ifname is configured in its slot and enabled, 0 when configured but not enabled,
// -1 otherwise.
int HAInterfaceEnabledGet(const char *ifname) {
  if (KOVAHAIsRunning() == 0) {
    HA_ERR_SET(ERR_NOT_SUPPORTED);
    return -1;
  }
  if (ifname == nullptr || ifname[0] == '\0') {
    HA_ERR_SET(ERR_BAD_PARAMETER);
    return -1;
  }
  IfSlot slot;
  if (!IfSlotGet(ifname, &slot)) return -1;
  char stored[kovaha::kConfValueSize] = {0};
  if (KOVAHAGetConf(slot.Type(HA_IF_CONF_NAME), slot.number, stored, sizeof stored) != 0) {
    HA_LOG_ERR("Failed to get %s enabled in ha.conf", ifname);
    return -1;
  }
  // eth2 and ovs_eth2 share a slot: only the interface the slot was configured for counts.
  if (strncmp(stored, ifname, sizeof stored) != 0) {
    HA_LOG_DEBUG("Failed to get %s in ha.conf [%s]", ifname, stored);
    return -1;
  }
  char enabled[kEnabledFlagSize] = {0};
  if (KOVAHAGetConf(slot.Type(HA_IF_CONF_ENABLED), slot.number, enabled, sizeof enabled) != 0) {
    HA_LOG_ERR("Failed to get %s enabled in ha.conf", ifname);
    return -1;
  }
  return strcmp(enabled, kEnabled) == 0 ? 1 : 0;
}

// Asks for an IPv4 address of the alias interface into out (dotted); false after logging.
bool AliasAddressGet(int sock, const char *alias, unsigned long request, char *out, int outSize, bool netmask) {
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
  const struct sockaddr_in *sin = reinterpret_cast<const struct sockaddr_in *>(&ifr.ifr_addr);
  char text[INET_ADDRSTRLEN] = {0};
  inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text);
  snprintf(out, static_cast<size_t>(outSize), "%s", text);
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

int KOVAHAGetConfByIF(unsigned int field, const char *ifname, char *buf, int size) {
  if (ifname == nullptr || buf == nullptr || size < 1 || field > HA_IF_CONF_ENABLED) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  IfSlot slot;
  if (!IfSlotGet(ifname, &slot)) return -1;
  return KOVAHAGetConf(slot.Type(static_cast<HA_IF_CONF_FIELD>(field)), slot.number, buf, size);
}

int KOVAHAGetIFConfInfo(const char *ifname, char *ip, int ipSize, char *netmask, int netmaskSize, int *enabled) {
  kovaha::PriorityBracket bracket;
  if (ifname == nullptr || ip == nullptr || netmask == nullptr || enabled == nullptr || ipSize < 1 ||
      netmaskSize < 1) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (KOVAHAIsRunning() == 0) return -1;
  IfSlot slot;
  if (!IfSlotGet(ifname, &slot)) {
    HA_LOG_ERR("Failed to parse interface %s", ifname);
    return -1;
  }
  memset(ip, 0, static_cast<size_t>(ipSize));
  if (KOVAHAGetConf(slot.Type(HA_IF_CONF_IP), slot.number, ip, ipSize) != 0) {
    HA_LOG_ERR("Failed to get ip from conf. [%s] %d.", ifname, slot.number);
    return -1;
  }
  memset(netmask, 0, static_cast<size_t>(netmaskSize));
  if (KOVAHAGetConf(slot.Type(HA_IF_CONF_NETMASK), slot.number, netmask, netmaskSize) != 0) {
    HA_LOG_ERR("Failed to get netmask from conf. [%s] %d.", ifname, slot.number);
    return -1;
  }
  char flag[kovaha::kConfValueSize] = {0};
  if (KOVAHAGetConf(slot.Type(HA_IF_CONF_ENABLED), slot.number, flag, sizeof flag) != 0) {
    HA_LOG_ERR("Failed to get if enabled from conf. [%s] %d.", ifname, slot.number);
    return -1;
  }
  *enabled = strcmp(flag, kEnabled) == 0 ? 1 : 0;
  return 0;
}

int KOVAHASetIFConfInfo(const char *ifname, const char *ip, const char *netmask, int enabled) {
  kovaha::PriorityBracket bracket;
  const char *flag = enabled == 1 ? kEnabled : kDisabled;
  if (ifname == nullptr || ip == nullptr || netmask == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  // The three strings are written only for an enabled interface; then each is refused
  // before anything is written or restarted, since a line break would put a key of its own
  // into ha.conf. Disabling writes none of them, so their content cannot stop it.
  if (enabled == 1 && (!kovaha::ConfValueIsStorable(ifname) || !kovaha::ConfValueIsStorable(ip) ||
                       !kovaha::ConfValueIsStorable(netmask))) {
    HA_ERR_SET(ERR_BAD_PARAMETER);
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (KOVAHAIsRunning() == 0) {
    HA_LOG_ERR("ha not runnign");
    return -1;
  }
  IfSlot slot;
  if (!IfSlotGet(ifname, &slot)) {
    HA_LOG_ERR("Failed to parse interface %s", ifname);
    return -1;
  }
  // The service address is restarted whatever was written: it must follow the
  // configuration as it now stands, and the caller learns only whether that worked.
  auto write = [&](HA_IF_CONF_FIELD field, const char *value) {
    if (KOVAHASetConf(slot.Type(field), slot.number, value) != 0)
      HA_LOG_ERR("Failed to set config:%d. idx:%d.", slot.Type(field), slot.number);
  };
  if (enabled == 1) {
    write(HA_IF_CONF_NAME, ifname);
    write(HA_IF_CONF_IP, ip);
    write(HA_IF_CONF_NETMASK, netmask);
  }
  write(HA_IF_CONF_ENABLED, flag);
  if (HACrmRestartIP() < 0) {
    HA_LOG_ERR("Failed to restart ip.");
    return -1;
  }
  return 0;
}

int KOVAHAGetMac(unsigned int number, char *buf, unsigned int size) {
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

int KOVAHAGetRelatedIFInfo(const char *ifname, char *ip, int ipSize, char *netmask, int netmaskSize) {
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
  if (HAInterfaceEnabledGet(ifname) != 1) return -1;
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
