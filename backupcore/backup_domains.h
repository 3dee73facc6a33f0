#ifndef LOOMFIX_BACKUP_BACKUP_DOMAINS_H
#define LOOMFIX_BACKUP_BACKUP_DOMAINS_H

// The domains of a backup's manifest whose files the readers read.
namespace commom {
namespace details {

constexpr const char *DOMAIN_HOME = "HomeDomain";
constexpr const char *DOMAIN_CAMERA_ROLL = "CameraRollDomain";
constexpr const char *DOMAIN_SAFARI = "AppDomain-com.apple.mobilesafari";
constexpr const char *DOMAIN_NOTES = "AppDomainGroup-group.com.apple.notes";
constexpr const char *DOMAIN_MQQ = "AppDomain-com.tencent.mqq";
constexpr const char *DOMAIN_WCHAT = "AppDomain-com.tencent.xin";

} // namespace details
} // namespace commom

#endif
