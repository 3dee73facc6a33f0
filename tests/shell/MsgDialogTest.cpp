#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "MsgDialog.h"
#include "MsgDialogAnswer.h"

namespace {

MsgDialog *question(bool okOnly)
{
    auto *dialog = new MsgDialog;
    dialog->Init(okOnly);
    dialog->setModal(true);
    dialog->setDlgInfo("Quelt苹果Loomfix", "你确认要返回吗？");
    return dialog;
}

TEST(MsgDialog, ExecGivesOneForOkAndZeroOtherwiseAndTheDialogIsGone)
{
    const struct {
        MsgDialogAnswer::Button button;
        int result;
    } cases[] = {{MsgDialogAnswer::OK, 1}, {MsgDialogAnswer::CANCEL, 0}, {MsgDialogAnswer::CLOSE, 0}};
    for (const auto &c : cases) {
        QPointer<MsgDialog> dialog = question(false);
        MsgDialogAnswer answer(c.button);
        dialog->show();
        EXPECT_EQ(dialog->exec(), c.result) << c.button;
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(answer.title(), "Quelt苹果Loomfix");
        EXPECT_EQ(answer.text(), "你确认要返回吗？");
        EXPECT_TRUE(dialog.isNull()) << c.button;
    }
}

TEST(MsgDialog, NoticeHasOkAloneAndQuestionOkAndCancelSpreadEvenly)
{
    std::unique_ptr<MsgDialog> notice(question(true));
    notice->show();
    EXPECT_EQ(notice->size(), QSize(338, 208));
    QPushButton *ok = notice->findChild<QPushButton *>("okButton");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(notice->findChild<QPushButton *>("cancelButton"), nullptr);
    // Centred in the 330 px content placed 4 px in.
    EXPECT_EQ(ok->mapTo(notice.get(), QPoint(0, 0)).x(), 4 + (330 - ok->width()) / 2);

    std::unique_ptr<MsgDialog> asking(question(false));
    asking->show();
    QPushButton *yes = asking->findChild<QPushButton *>("okButton");
    QPushButton *no = asking->findChild<QPushButton *>("cancelButton");
    ASSERT_NE(no, nullptr);
    const int left = yes->mapTo(asking.get(), QPoint(0, 0)).x() - 4;
    const int between = no->mapTo(asking.get(), QPoint(0, 0)).x() - 4 - yes->width() - left;
    const int right = 330 - no->mapTo(asking.get(), QPoint(0, 0)).x() + 4 - no->width();
    EXPECT_LE(std::abs(left - between), 1);
    EXPECT_LE(std::abs(right - between), 1);
}

// Every text the application shows in the box, wrapped, fits between the
// title strip and the buttons: a long one makes the box taller, never wider.
TEST(MsgDialog, EveryTextOfTheApplicationFitsItsBox)
{
    const QString texts[] = {
        "列表中没有备份文件！请用iTunes备份设备后点击\"刷新列表\"，或点击\"选择备份目录\"选择备份所在的文件夹。",
        "所选文件夹不是iTunes备份文件夹，请选择某一台设备的备份文件夹！",
        "请勾选你需要导出的数据！",
        "当前页面没有可以导出的数据！",
        "正在导出数据！",
        "已经恢复完成！",
        "导出失败，所选文件夹无法写入！",
        QString("已经恢复完成，其中%1项失败！").arg(123456),
        "扫描失败，连接被中断，请重新连接手机，或使用iTunes备份恢复！",
        "你确认要关闭软件吗？现在关闭，扫描结果将不会保存",
        "确认关闭软件？现在关闭，备份将终止！",
        "你确认要返回吗？如果返回了，扫描的结果将不会保存",
    };
    for (const QString &text : texts) {
        for (bool okOnly : {true, false}) {
            std::unique_ptr<MsgDialog> dialog(question(okOnly));
            dialog->show();
            // The export notice gets its last text while it is shown.
            dialog->setDlgInfo("", text);
            QLabel *label = nullptr;
            for (QLabel *candidate : dialog->findChildren<QLabel *>())
                if (candidate->text() == text)
                    label = candidate;
            ASSERT_NE(label, nullptr) << text.toStdString();
            const QPushButton *ok = dialog->findChild<QPushButton *>("okButton");
            const QRect box(label->mapTo(dialog.get(), QPoint(0, 0)), label->size());
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << text.toStdString();
            EXPECT_GE(box.top(), 4 + 30) << text.toStdString();
            EXPECT_LE(box.bottom(), ok->mapTo(dialog.get(), QPoint(0, 0)).y()) << text.toStdString();
            EXPECT_EQ(dialog->width(), 338);
            EXPECT_GE(dialog->height(), 208);
            EXPECT_TRUE(QRect(QPoint(0, 0), dialog->size()).contains(box)) << text.toStdString();
        }
    }
}

TEST(MsgDialog, EmptyTitleOrTextLeavesTheShownOne)
{
    std::unique_ptr<MsgDialog> dialog(question(true));
    dialog->setDlgInfo("", "已经恢复完成！");
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Quelt苹果Loomfix"));
    EXPECT_TRUE(texts.contains("已经恢复完成！"));
    EXPECT_FALSE(texts.contains("你确认要返回吗？"));
}

TEST(MsgDialog, DraggedOnlyByItsTitleStrip)
{
    const struct {
        int pressY;
        bool moves;
    } cases[] = {{30, true}, {31, false}};
    for (const auto &c : cases) {
        std::unique_ptr<MsgDialog> dialog(question(true));
        dialog->move(100, 100);
        dialog->show();
        const QPoint start = dialog->pos();
        // Sent to the dialog itself, as presses on its body reach it.
        QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(200, c.pressY));
        QMouseEvent move(QEvent::MouseMove, QPointF(260, c.pressY + 40), dialog->mapToGlobal(QPoint(260, c.pressY + 40)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &move);
        EXPECT_EQ(dialog->pos() != start, c.moves) << c.pressY;
        if (c.moves) {
            EXPECT_EQ(dialog->pos(), start + QPoint(60, 40));
        }
    }
}

// The test platform has no compositor: the dialog is opaque, white to its
// edge inside a thin grey line, with nothing left clear to turn black.
TEST(MsgDialog, WithoutACompositorIsOpaqueWithAThinBorder)
{
    std::unique_ptr<MsgDialog> dialog(question(true));
    dialog->show();
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_TranslucentBackground));
    const QImage shot = dialog->grab().toImage();
    const QPoint corners[] = {{0, 0}, {337, 0}, {0, 207}, {337, 207}};
    for (const QPoint &corner : corners) {
        const QColor edge = shot.pixelColor(corner);
        EXPECT_EQ(edge.alpha(), 255) << corner.x() << "," << corner.y();
        EXPECT_GT(edge.lightness(), 100) << corner.x() << "," << corner.y();
        EXPECT_LT(edge.lightness(), 200) << corner.x() << "," << corner.y();
    }
    // Inside the line, below the buttons: the white body.
    EXPECT_EQ(shot.pixelColor(1, 206), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(2, 100), QColor(Qt::white));
}

} // namespace
