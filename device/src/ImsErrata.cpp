#include "ImsErrata.h"

#include <cstdint>
#include <map>

namespace quelt {
namespace ims {

namespace {

// Keyed by number, not by the library's names: some texts follow an older
// numbering of the library's codes (the mobilebackup2 codes from -4, the
// device's -5), and callers and logs know them so.
using Table = std::map<int32_t, std::string>;

const Table &deviceTable()
{
    static const Table table = {
        {0, "成功"}, {-1, "无效参数"}, {-2, "未知错误"}, {-3, "未发现设备"},
        {-4, "数据不足"}, {-5, "协议头部损坏"}, {-6, "SSL错误"},
    };
    return table;
}

const Table &lockdowndTable()
{
    static const Table table = {
        {0, "成功"}, {-1, "无效参数"}, {-2, "无效配置"}, {-3, "PLIST错误"},
        {-4, "配对失败"}, {-5, "SSL错误"}, {-6, "字典错误"}, {-8, "MUX错误"},
        {-9, "无活动会话"}, {-10, "无效应答"}, {-11, "缺少键"}, {-12, "缺少值"},
        {-13, "GET被禁止"}, {-14, "SET被禁止"}, {-15, "删除被禁止"}, {-16, "不可变值"},
        {-17, "密码保护"}, {-18, "拒绝配对"}, {-19, "配对对话应答挂起"}, {-20, "缺少主机标识"},
        {-21, "无效主机标识"}, {-22, "会话激活"}, {-23, "会话未激活"}, {-24, "缺乏会话标识"},
        {-25, "无效会话标识"}, {-26, "缺乏服务"}, {-27, "无效服务"}, {-28, "服务限制"},
        {-29, "缺乏配对记录"}, {-30, "保存配对记录失败"}, {-31, "无效配对记录"}, {-32, "无效活动记录"},
        {-33, "缺乏活动记录"}, {-34, "服务被禁止"}, {-35, "契约被锁定"}, {-256, "未知错误"},
    };
    return table;
}

const Table &notificationProxyTable()
{
    static const Table table = {
        {0, "成功"}, {-1, "无效参数"}, {-2, "PLIST错误"}, {-3, "连接失败"}, {-256, "未知错误"},
    };
    return table;
}

const Table &afcTable()
{
    static const Table table = {
        {0, "成功"}, {1, "未知错误"}, {2, "操作头部无效"}, {3, "没有资源"},
        {4, "读错误"}, {5, "写错误"}, {6, "未知包类型"}, {7, "无效参数"},
        {8, "对象未发现"}, {9, "对象是目录"}, {10, "权限拒绝"}, {11, "服务未连接"},
        {12, "操作超时"}, {13, "数据太多"}, {14, "数据尾部"}, {15, "操作不被支持"},
        {16, "对象存在"}, {17, "对象忙"}, {18, "无空间剩余"}, {19, "操作将被阻塞"},
        {20, "IO错误"}, {21, "操作被中断"}, {22, "操作在进行中"}, {23, "内部错误"},
        {30, "多工错误"}, {31, "没有内存"}, {32, "数据不足"}, {33, "目录非空"},
        {-1, "强制签字类型"},
    };
    return table;
}

const Table &mobilebackup2Table()
{
    static const Table table = {
        {0, "成功"}, {-1, "无效参数"}, {-2, "PLIST错误"}, {-3, "多工错误"},
        {-4, "版本不正确"}, {-5, "回答未好"}, {-6, "没有通用版本"}, {-256, "未知错误"},
    };
    return table;
}

const Table *tableOf(ImsErrata::Category category)
{
    switch (category) {
    case ImsErrata::IDEVICE:
        return &deviceTable();
    case ImsErrata::LOCKDOWND:
        return &lockdowndTable();
    case ImsErrata::NOTIFICATION_PROXY:
        return &notificationProxyTable();
    case ImsErrata::AFC:
        return &afcTable();
    case ImsErrata::MOBILEBACKUP2:
        return &mobilebackup2Table();
    }
    return nullptr;
}

} // namespace

std::string ImsErrata::translate(Category category, int code)
{
    const Table *table = tableOf(category);
    if (table == nullptr)
        return "未定义的错误范围";
    auto found = table->find(code);
    return found == table->end() ? "未定义错误" : found->second;
}

void ImsErrata::display(std::ostream &out, const std::string &prefix, Category category, int code)
{
    out << prefix << "[" << code << "]: " << translate(category, code) << std::endl;
}

} // namespace ims
} // namespace quelt
