#ifndef LOOMFIX_CHATAPPS_MQQ_HOSTS_H
#define LOOMFIX_CHATAPPS_MQQ_HOSTS_H

#include <string>

// The QQ name and picture services. The readers rely on the paths and query
// keys below; the hosts are configured here and nowhere else.
namespace mqq_hosts {

const char *const PORTRAIT = "http://r.qzone.qq.com";
const char *const USER_AVATAR = "http://q1.qlogo.cn";
const char *const GROUP_AVATAR = "http://p.qlogo.cn";

// The portrait query of one QQ number.
inline std::string portrait_url(const std::string &number)
{
    return std::string(PORTRAIT) + "/fcg-bin/cgi_get_portrait.fcg?uins=" + number;
}

// The 100-pixel avatar of one QQ number.
inline std::string user_avatar_url(const std::string &number)
{
    return std::string(USER_AVATAR) + "/g?b=qq&nk=" + number + "&s=100";
}

// The 100-pixel avatar of one group.
inline std::string group_avatar_url(const std::string &code)
{
    return std::string(GROUP_AVATAR) + "/gh/" + code + "/" + code + "/100";
}

} // namespace mqq_hosts

#endif
