#include "ImsErrata.h"

#include <gtest/gtest.h>

#include <sstream>

using quelt::ims::ImsErrata;

TEST(ImsErrata, TranslatesCodesOfEveryCategory)
{
    const struct {
        int category;
        int code;
        const char *text;
    } cases[] = {
        {1, 0, "成功"},
        {1, -3, "未发现设备"},
        {1, -6, "SSL错误"},
        {1, -7, "未定义错误"},
        {2, 0, "成功"},
        {2, -7, "未定义错误"},
        {2, -8, "MUX错误"},
        {2, -19, "配对对话应答挂起"},
        {2, -35, "契约被锁定"},
        {2, -36, "未定义错误"},
        {2, -256, "未知错误"},
        {3, 0, "成功"},
        {3, -3, "连接失败"},
        {3, -256, "未知错误"},
        {3, -4, "未定义错误"},
        {4, 0, "成功"},
        {4, 8, "对象未发现"},
        {4, 19, "操作将被阻塞"},
        {4, 23, "内部错误"},
        {4, 25, "未定义错误"},
        {4, 30, "多工错误"},
        {4, 33, "目录非空"},
        {4, -1, "强制签字类型"},
        {5, 0, "成功"},
        {5, -3, "多工错误"},
        {5, -5, "回答未好"},
        {5, -6, "没有通用版本"},
        {5, -256, "未知错误"},
        {5, 1, "未定义错误"},
        {0, 0, "未定义的错误范围"},
        {6, 0, "未定义的错误范围"},
        {-1, -1, "未定义的错误范围"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ImsErrata::translate(static_cast<ImsErrata::Category>(c.category), c.code), c.text)
            << "category " << c.category << ", code " << c.code;
    }
}

TEST(ImsErrata, DisplayWritesOneLine)
{
    std::ostringstream out;
    ImsErrata::display(out, "lock", ImsErrata::AFC, 19);
    ImsErrata::display(out, "", static_cast<ImsErrata::Category>(9), -2);
    EXPECT_EQ(out.str(), "lock[19]: 操作将被阻塞\n[-2]: 未定义的错误范围\n");
}
