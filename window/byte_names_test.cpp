// Linux file names are bytes, and need not be UTF-8: a character file named
// so opens and saves when it is dropped on the window, and the messages show
// its name as best they can. (Qt's open dialog cannot offer such a file: Qt
// lists only the names that are valid UTF-8, and a name typed into it is
// spelt in UTF-8.)
#include "window/form1.h"

#include <filesystem>
#include <string>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "charfile/test_files.h"
#include "runtime/test_support.h"
#include "runtime/text.h"
#include "window/test_toolkit.h"

namespace fs = std::filesystem;
using CharFile::Levels;
using namespace CharFileTest;

namespace {

// Latin-1's e acute, which is no UTF-8.
const std::string kByteName = "kyle\xE9.mpc";

// What a file manager puts in a drop: the file: URL of the name's bytes,
// percent-encoded.
void DropOn(Form1& form, const fs::path& file)
{
    QMimeData data;
    data.setUrls({ QUrl::fromEncoded(
        "file://" + QByteArray::fromStdString(file.native()).toPercentEncoding("/")) });
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&form, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&form, &dropped);
}

class ByteNameTest : public ::testing::Test {
protected:
    ByteNameTest()
    {
        m_form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_form, kLongestWaitMs));
    }

    Levels sliders() const
    {
        Levels levels {};
        for (int row = 1; row <= 15; ++row)
            levels[row - 1] = m_form.force(row)->value();
        return levels;
    }

    ScriptedToolkit m_toolkit;
    Form1 m_form { m_toolkit,
        DesktopServices {
            [] { return Desktop::GameLocation {}; }, [](const auto&, auto*, const auto&) {} } };
    TempFolder m_folder;
};

TEST_F(ByteNameTest, ADroppedFileOpensAndSavesUnderItsOwnName)
{
    const fs::path file = WriteBytes(m_folder / kByteName, Fixture("kyle-lf.mpc"));
    DropOn(m_form, file);
    ASSERT_EQ(m_toolkit.boxes.size(), 1u);
    EXPECT_EQ(m_toolkit.boxes[0].prompt, QStringLiteral("bin: 34 value: 0.000000\r\n"));
    EXPECT_EQ(sliders(), kKyleLevels);
    EXPECT_EQ(ToPath(m_form.currentFile()), file);

    m_form.force(2)->setValue(4);
    m_toolkit.boxes.clear();
    QTest::mouseClick(m_form.command2(), Qt::LeftButton);
    EXPECT_TRUE(m_toolkit.boxes.empty());
    Levels expected = kKyleLevels;
    expected[1] = 4;
    EXPECT_EQ(ReadBytes(file), SavedFile(kKyleHead, expected));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()), 1);
}

// The invalid-file box names the file with U+FFFD for the byte it cannot show.
TEST_F(ByteNameTest, TheInvalidFileBoxShowsTheNameAsBestItCan)
{
    DropOn(m_form, WriteBytes(m_folder / kByteName, ""));
    ASSERT_EQ(m_toolkit.boxes.size(), 1u);
    EXPECT_EQ(m_toolkit.boxes[0].prompt,
        QStringLiteral(u"Invalid MPC File. Please open another.\rkyle\uFFFD.mpc is empty."));
    EXPECT_EQ(m_form.currentFile(), QString());
}

} // namespace
