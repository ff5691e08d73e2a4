// File > File types...: the formats the window counts, PPT and PDF at
// start, and the result lines and report of the others once chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/testing.h>

#include "tests/format_files.h"
#include "tests/gui_test_util.h"
#include "tests/temp_tree.h"
#include "ui/file_types_dialog.h"
#include "ui/leaftally_frame.h"
#include "ui/leaftally_ids.h"

namespace
{
const std::string kTenPages = LEAFTALLY_TEST_DATA_DIR "/ten_pages.pdf";

// Notes which boxes the dialog shows ticked, ticks those of `tick` (and
// unticks the rest) unless it is empty, and answers `answer`.
class ExpectFileTypes : public wxExpectModalBase<FileTypesDialog, ExpectFileTypes>
{
public:
    // `shown` is written when the dialog opens, so it must outlive the expectation.
    ExpectFileTypes(int answer, FormatList* shown, FormatList tick = {})
        : m_answer(answer), m_shown(shown), m_tick(std::move(tick))
    {
    }

protected:
    // Reads the ticks before changing them, so `shown` gets the state the dialog opened with, not
    // the one made here.
    int OnInvoked(FileTypesDialog* dialog) const override
    {
        *m_shown = dialog->Chosen();
        // An empty `tick` means hands off, so this class cannot ask for a dialog with no box
        // ticked.
        if (!m_tick.empty())
            for (const FileKind kind : kAllKinds)
                dialog->BoxOf(kind)->SetValue(std::find(m_tick.begin(), m_tick.end(), kind) !=
                                              m_tick.end());
        return m_answer;
    }

private:
    int m_answer;
    FormatList* m_shown;
    FormatList m_tick;
};

// Confirms the report's save dialog.
class ConfirmSave : public wxExpectModalBase<wxFileDialog, ConfirmSave>
{
protected:
    // Accepts the dialog as it stands; the test gives the frame the report's path beforehand.
    int OnInvoked(wxFileDialog*) const override { return wxID_OK; }
};

// Returns the formats ticked when the dialog opened, not those chosen through it; what the choice
// did shows in GetFormats(). With an empty `tick` and wxID_CANCEL it is a mere look.
FormatList ChooseTypes(leaftallyFrame* frame, int answer, const FormatList& tick)
{
    FormatList shown;
    wxTEST_DIALOG(ChooseMenu(frame, idMenuFileTypes), ExpectFileTypes(answer, &shown, tick));
    return shown;
}

// The page counts tell the formats apart in a total: PDF 10, PPTX 6, TIFF 3, ODT 4. The TIFF lies
// in a subfolder, so the walk has to go down to find it.
void AddTree(TempTree& tree)
{
    tree.AddCopyOf("a.pdf", kTenPages);
    tree.AddFile("deck.pptx", formatfiles::Pptx(6, {2}));
    tree.AddFile("sub/scan.tiff", formatfiles::MakeTiff({{}, {}, {}}));
    tree.AddFile("notes.odt", formatfiles::Odt(4, "LibreOffice/7.4"));
}

// Joins the result lines into one text, PPT and PDF first and the total last, so that a line too
// many fails a comparison just as a wrong figure does.
std::string LinesOf(leaftallyFrame* frame)
{
    std::string text;
    for (int id : {ID_PPT_RESULT, ID_PDF_RESULT})
        text += LabelText(frame, id) + "\n";
    // A format's line exists only when a count has put it there, so a missing window is skipped
    // here, while the PPT and PDF lines are taken as present.
    for (const FileKind kind : kAllKinds)
        if (wxWindow::FindWindowById(FormatLineId(kind), frame) != nullptr)
            text += LabelText(frame, FormatLineId(kind)) + "\n";
    return text + LabelText(frame, ID_ALL_RESULT) + "\n";
}
} // namespace

TEST(FileTypes, StartWithPptAndPdfAndCancelKeepsThem)
{
    FrameFixture frame;
    EXPECT_EQ(frame->GetFormats(), DefaultFormats());
    // The returned list is the state at opening; the next line is what checks that Cancel dropped
    // the ticked PPTX.
    EXPECT_EQ(ChooseTypes(frame.Get(), wxID_CANCEL, {FileKind::Pptx}), DefaultFormats());
    EXPECT_EQ(frame->GetFormats(), DefaultFormats());
    // Chosen for the window's life: the dialog opens with what was chosen.
    ChooseTypes(frame.Get(), wxID_OK, {FileKind::Pdf, FileKind::Odp});
    EXPECT_EQ(frame->GetFormats(), (FormatList{FileKind::Pdf, FileKind::Odp}));
    EXPECT_EQ(ChooseTypes(frame.Get(), wxID_CANCEL, {}),
              (FormatList{FileKind::Pdf, FileKind::Odp}));
}

// The tree also holds PPTX, TIFF and ODT files, which must add nothing: no line, no pages in the
// total and no height.
TEST(FileTypes, WithOnlyPptAndPdfTheWindowIsAsBefore)
{
    TempTree tree;
    AddTree(tree);
    FrameFixture frame;
    const wxSize before = frame->GetClientSize();
    ChooseFolder(frame.Get(), tree.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);
    // Whole kilobytes, rounded down: 2047 bytes count as 1.
    const std::string kb = std::to_string(std::filesystem::file_size(tree.PathOf("a.pdf")) / 1024);
    EXPECT_EQ(LinesOf(frame.Get()), "  PPT files : 0 files / 0 pages / 0 kb  \n"
                                    "  PDF files : 1 files / 10 pages / " +
                                        kb +
                                        " kb  \n"
                                        "  All files : 1 files / 10 pages / " +
                                        kb + " kb  \n");
    EXPECT_EQ(frame->GetClientSize().y, before.y);
}

TEST(FileTypes, ChosenFormatsWithFilesGetALineAndTheReportTheirRows)
{
    TempTree tree;
    AddTree(tree);
    FrameFixture frame;
    const wxSize before = frame->GetClientSize();
    ChooseTypes(frame.Get(), wxID_OK,
                {FileKind::Ppt, FileKind::Pdf, FileKind::Pptx, FileKind::Tiff, FileKind::Docx});
    ChooseFolder(frame.Get(), tree.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);
    const auto kb = [&](const char* name)
    { return std::to_string(std::filesystem::file_size(tree.PathOf(name)) / 1024); };
    // The total adds up kilobytes already rounded down per file: two files of 1.6 kb make 2, where
    // their bytes together would make 3.
    const std::string all = std::to_string(std::stoul(kb("a.pdf")) + std::stoul(kb("deck.pptx")) +
                                           std::stoul(kb("sub/scan.tiff")));
    // DOCX was chosen but has no files; ODT has files but was not chosen.
    EXPECT_EQ(LinesOf(frame.Get()), "  PPT files : 0 files / 0 pages / 0 kb  \n"
                                    "  PDF files : 1 files / 10 pages / " +
                                        kb("a.pdf") +
                                        " kb  \n"
                                        "  PPTX files : 1 files / 6 pages / " +
                                        kb("deck.pptx") +
                                        " kb  \n"
                                        "  TIFF files : 1 files / 3 pages / " +
                                        kb("sub/scan.tiff") +
                                        " kb  \n"
                                        "  All files : 3 files / 19 pages / " +
                                        all + " kb  \n");
    EXPECT_GT(frame->GetClientSize().y, before.y) << "two more rows";

    const std::string path = tree.PathOf("report.csv");
    frame->SetChosenReportSourceForTesting([path] { return wxString::FromUTF8(path); });
    wxTEST_DIALOG(ChooseMenu(frame.Get(), idMenuSaveReport), ConfirmSave());
    // Binary mode keeps the \r\n that the checks below look for; text mode on Windows would turn
    // them into \n.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string report((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    // With formats beyond PPT and PDF the header gains `counted`, although the window is not in
    // its exact mode.
    EXPECT_EQ(report.substr(0, report.find("\r\n")), "type,pages,kilobytes,path,counted");
    EXPECT_NE(report.find("PPTX,6,"), std::string::npos) << report;
    EXPECT_NE(report.find("TIFF,3,"), std::string::npos) << report;
    EXPECT_NE(report.find("a.pdf,estimate\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("ODT,"), std::string::npos) << report;

    // Back to PPT and PDF: the extra lines go, and the window is as before.
    ChooseTypes(frame.Get(), wxID_OK, DefaultFormats());
    ChooseMenu(frame.Get(), idMenuCalculate);
    // The line must be gone, not merely hidden: a null result means that no window in the frame
    // has that id.
    EXPECT_EQ(wxWindow::FindWindowById(FormatLineId(FileKind::Pptx), frame.Get()), nullptr);
    EXPECT_EQ(frame->GetClientSize().y, before.y);
}

TEST(FileTypes, AFileWhosePagesAreInDoubtIsSaidToNeedALook)
{
    TempTree tree;
    AddTree(tree);
    // Its metadata holds no page count: its 0 pages are no count.
    tree.AddFile("letters/no_count.docx", formatfiles::Docx(-1, "Microsoft Office Word"));
    FrameFixture frame;
    // Two files are counted, and the PDF is an estimate as well, yet the line below speaks of one
    // file: being estimated in this mode is not by itself a reason to look.
    ChooseTypes(frame.Get(), wxID_OK, {FileKind::Ppt, FileKind::Pdf, FileKind::Docx});
    ChooseFolder(frame.Get(), tree.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);
    wxWindow* line = wxWindow::FindWindowById(ID_NEEDS_A_LOOK_RESULT, frame.Get());
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->IsShown());
    EXPECT_EQ(LabelText(frame.Get(), ID_NEEDS_A_LOOK_RESULT),
              "1 file needs a look: see Show files");
    // A label's own position is relative to its parent, so it goes through screen coordinates to
    // be compared with the frame's client area, which starts at 0, 0.
    const wxRect whole(frame->GetClientSize());
    EXPECT_TRUE(
        whole.Contains(wxRect(frame->ScreenToClient(line->GetScreenPosition()), line->GetSize())));

    // The same count of PPT and PDF only is the window as it always was.
    ChooseTypes(frame.Get(), wxID_OK, DefaultFormats());
    ChooseMenu(frame.Get(), idMenuCalculate);
    // `line` is used across the recount: this label is hidden and kept, unlike the format lines,
    // which are removed.
    EXPECT_FALSE(line->IsShown());
}
