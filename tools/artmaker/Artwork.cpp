#include "tools/artmaker/Artwork.h"

#include "platform/gfx/BitmapContext.h"
#include "tools/artmaker/Drawing.h"
#include "tools/artmaker/ExerciseArtwork.h"
#include "tools/artmaker/GalleryArtwork.h"
#include "tools/artmaker/MediaArtwork.h"
#include "tools/artmaker/QuizArtwork.h"

#include <algorithm>
#include <numbers>

namespace artmaker {

namespace {

// Every button picture is a 44-point square: the smallest comfortable touch
// target, and the frame the basic panel gives a button before its layout
// (the exit button keeps it for good).
constexpr gfx::Size kButton{44, 44};

// Glyphs are drawn in a kGlyphBox square centred in the picture.

// A normal form and its pressed (or selected) form of the same glyph.
void addPair(std::vector<Picture>& out, const std::string& normal, const std::string& pressed, gfx::Size size,
             Glyph glyph, Shape shape = Shape::Button) {
    out.push_back({normal, size, glyph, false, "", shape});
    out.push_back({pressed, size, glyph, true, normal, shape});
}

// A backdrop that the views stretch along x (bars and strips laid across the
// screen), flat from end to end.
Picture band(const std::string& name, gfx::Size size, Glyph glyph) {
    Picture p{name, size, glyph, false, "", Shape::Backdrop};
    p.stretch.horizontal = true;
    return p;
}

// A popup background: its width is fixed (323 points) and its height that
// of the screen under the top bar, so it is flat from top to bottom.
Picture panel(const std::string& name, Glyph glyph) {
    Picture p{name, {323, 724}, glyph, false, "", Shape::Backdrop};
    p.stretch.vertical = true;
    return p;
}

// The slider control panel: the top bar's 44-point buttons ("Up" normal,
// "Down" pressed or selected; the back-to-shelf and share buttons are 43
// high, set one point down), the bars' backgrounds and the mini view's
// title strips for each screen size (width × height their layout gives),
// the page slider's track and thumb, and the three popups' backgrounds,
// header strip, bookmark toggle (30 × 25) and the catalogue's bookmark mark.
void addSliderPanel(std::vector<Picture>& out) {
    addPair(out, "Indesign_NavHomeBtnUp.png", "Indesign_NavHomeBtnDown.png", kButton, Glyph::House);
    addPair(out, "Indesign_NavBackBtnUp.png", "Indesign_NavBackBtnDown.png", kButton, Glyph::Return);
    addPair(out, "Indesign_NavCataBtnUp.png", "Indesign_NavCataBtnDown.png", kButton, Glyph::List);
    addPair(out, "Indesign_ShowCoNorUp.png", "Indesign_ShowCoNorDown.png", kButton, Glyph::Bookmark);
    addPair(out, "Indesign_ShowCoSeleUp.png", "Indesign_ShowCoSeleDown.png", kButton, Glyph::Bookmarked);
    addPair(out, "Indesign_SearchBtnUp.png", "Indesign_SearchBtnDown.png", kButton, Glyph::Magnifier);
    addPair(out, "Indesign_BackBtnUp.png", "Indesign_BackBtnDown.png", {44, 43}, Glyph::Shelf);
    addPair(out, "Indesign_ShareBtnUp.png", "Indesign_ShareBtnDown.png", {44, 43}, Glyph::Share);

    out.push_back(band("Indesign_TopNavBgImg.png", {1024, 44}, Glyph::TopBar));
    out.push_back(band("Indesign_BottomNavBgImg.png", {1024, 44}, Glyph::BottomBar));
    out.push_back(band("Indesign_BottomNavBgImgPro.png", {768, 44}, Glyph::BottomBar));
    out.push_back(band("Indesign_BottomNavBgImgPro4Ver.png", {320, 44}, Glyph::BottomBar));
    out.push_back(band("Indesign_BottomNavBgImgPro4Hor.png", {480, 44}, Glyph::BottomBar));
    out.push_back(band("Indesign_BottomNavBgImgPro5Hor.png", {568, 44}, Glyph::BottomBar));
    out.push_back(band("Indesign_TitleBgImg.png", {1024, 187}, Glyph::TitleStrip));
    out.push_back(band("Indesign_TitleBgImgPro.png", {768, 187}, Glyph::TitleStrip));
    out.push_back(band("Indesign_TitleBgImg4Ver.png", {320, 122}, Glyph::TitleStrip));
    out.push_back(band("Indesign_TitleBgImg5Ver.png", {320, 155}, Glyph::TitleStrip));
    out.push_back(band("Indesign_TitleBgImg4Hor.png", {480, 120}, Glyph::TitleStrip));
    out.push_back(band("Indesign_TitleBgImg5Hor.png", {568, 120}, Glyph::TitleStrip));

    // The slider stretches its track with 6-point caps at both ends. It is
    // drawn as long as the slider on the widest screen (1024 − 20 points),
    // so that a view that scales it whole, caps and all, barely changes it.
    Picture track{"Indesign_SliderBarClearBg.png", {1004, 8}, Glyph::Track, false, "", Shape::Backdrop};
    track.stretch = {true, false, {0, 6, 0, 6}};
    out.push_back(track);
    addPair(out, "Indesign_BottonNavSliderBtnUp.png", "Indesign_BottonNavSliderBtnDown.png", {22, 22}, Glyph::Knob,
            Shape::Backdrop);

    // The bookmark and search popups stand at the right edge of the screen,
    // the catalogue at the left: each shows its border on the page's side.
    out.push_back(panel("Indesign_Colle_BgImg.png", Glyph::PanelLeftEdge));
    out.push_back(panel("Indesign_Cata_BgImg.png", Glyph::PanelRightEdge));
    out.push_back(band("Indesign_Colle_HeadBgImg.png", {319, 33}, Glyph::Header));
    out.push_back({"Indesign_CollectionBtnUp.png", {30, 25}, Glyph::BookmarkAdd, false, "", Shape::Pill});
    out.push_back({"Indesign_CollectionBtnDown.png", {30, 25}, Glyph::Bookmarked, true, "Indesign_CollectionBtnUp.png",
                   Shape::Pill});
    out.push_back({"Indesign_Cata_CollectImg.png", {14, 14}, Glyph::Bookmarked, false, "", Shape::Mark});
}

// The magazine control panel: its bar's background and its 44-point
// buttons (home, share, exit, and the bookmark button in its four looks).
void addMagazinePanel(std::vector<Picture>& out) {
    out.push_back(band("mg_con_bg.png", {1024, 44}, Glyph::TopBar));
    out.push_back({"mg_home_btn_n.png", kButton, Glyph::House, false, ""});
    out.push_back({"mg_share_btn_n.png", kButton, Glyph::Share, false, ""});
    out.push_back({"mg_return_btn_n.png", kButton, Glyph::Shelf, false, ""});
    addPair(out, "Magazine_ShowCoNorUp.png", "Magazine_ShowCoNorDown.png", kButton, Glyph::Bookmark);
    addPair(out, "Magazine_ShowCoSeleUp.png", "Magazine_ShowCoSeleDown.png", kButton, Glyph::Bookmarked);
}

// The share list's row picture and the share form: its sheet (438 × 258),
// the field behind the text (210 × 143), the close button (30 × 30), the
// publish button (80 × 31), the sign-in state (80 × 28; lit when signed in)
// and the sign-in button (60 × 18).
void addShareForm(std::vector<Picture>& out) {
    out.push_back({"Weibo.png", {48, 48}, Glyph::Bubble, false, ""});
    out.push_back({"sns_bg.png", {438, 258}, Glyph::Form, false, "", Shape::Backdrop});
    out.push_back({"text_bg.png", {210, 143}, Glyph::Field, false, "", Shape::Backdrop});
    addPair(out, "close_btn_n.png", "close_btn_h.png", {30, 30}, Glyph::Cross);
    out.push_back({"sc_send_btn_n.png", {80, 31}, Glyph::Send, false, "", Shape::Pill});
    addPair(out, "sns_logout.png", "sns_login.png", {80, 28}, Glyph::Person, Shape::Pill);
    out.push_back({"sns_logout_btn.png", {60, 18}, Glyph::SignIn, false, "", Shape::Pill});
}

// The page dots under a photo gallery or an image slider: 12-point dots
// with 8 points between them; the current item's dot is the lit form.
void addPageDots(std::vector<Picture>& out) {
    out.push_back({"PageControlUnSelectedImg.png", {12, 12}, Glyph::PageDot, false, "", Shape::Backdrop});
    out.push_back({"PageControlSelectedImg.png", {12, 12}, Glyph::PageDot, true, "PageControlUnSelectedImg.png",
                   Shape::Backdrop});
}

std::vector<Picture> makeCatalogue() {
    struct Pair {
        const char* stem;
        const char* litSuffix;
        Glyph glyph;
    };
    // Thumbnails, home, next, previous, exit and search: a normal and a
    // pressed form of the same glyph.
    const Pair pairs[] = {
        {"ops", "_hg", Glyph::Dots},         {"home", "_hg", Glyph::House},
        {"next", "_hg", Glyph::ArrowRight},  {"pre", "_hg", Glyph::ArrowLeft},
        {"exit", "_hg", Glyph::Cross},       {"search_page", "_hd", Glyph::Magnifier},
    };
    std::vector<Picture> out;
    for (const auto& p : pairs) {
        std::string normal = std::string(p.stem) + ".png";
        out.push_back({normal, kButton, p.glyph, false, ""});
        out.push_back({std::string(p.stem) + p.litSuffix + ".png", kButton, p.glyph, true, normal});
    }
    // The music button shows "bg_audio_hg.png" while the music plays and
    // "bg_audio.png" (its selected state) while it is off: the playing form
    // is the lit one and carries the waves.
    out.push_back({"bg_audio.png", kButton, Glyph::SpeakerOff, false, ""});
    out.push_back({"bg_audio_hg.png", kButton, Glyph::SpeakerOn, true, "bg_audio.png"});

    // The navigation views. The thumbnail strip: its background, stretched
    // across the screen 191 points high; the frame of a thumbnail, 130 × 180
    // (stretched to 250 wide in the landscape layout), lit when marked; and
    // the close tab at its top. The cover flow: its background, stretched
    // across the screen 293 to 303 points high on a tablet, and the close
    // button, 101 × 38 on a tablet (50 × 19 on a phone).
    out.push_back({"lc_bg.png", {1024, 191}, Glyph::Band, false, "", Shape::Backdrop});
    out.push_back({"lc_bg_n.png", {130, 180}, Glyph::Card, false, "", Shape::Backdrop});
    out.push_back({"lc_bg_h.png", {130, 180}, Glyph::Card, true, "lc_bg_n.png", Shape::Backdrop});
    out.push_back({"pop_btn_n.png", {60, 24}, Glyph::Chevron, false, "", Shape::Backdrop});
    out.push_back({"tbp.png", {1024, 303}, Glyph::Band, false, "", Shape::Backdrop});
    out.push_back({"navbtn.png", {101, 38}, Glyph::Chevron, false, "", Shape::Backdrop});
    out.push_back({"navbtn_hg.png", {101, 38}, Glyph::Chevron, true, "navbtn.png", Shape::Backdrop});
    // The two bands are stretched across the screen, and flat along it.
    for (auto& p : out)
        if (p.glyph == Glyph::Band) p.stretch.horizontal = true;

    addSliderPanel(out);
    addMagazinePanel(out);
    addShareForm(out);
    addPageDots(out);
    addExercisePictures(out);
    addGalleryPictures(out);
    addMediaPictures(out);
    addQuizPictures(out);
    return out;
}

void drawSpeaker(gfx::Context& ctx) {
    ctx.beginPath();
    ctx.moveTo(22, 40);
    ctx.lineTo(34, 40);
    ctx.lineTo(50, 25);
    ctx.lineTo(50, 75);
    ctx.lineTo(34, 60);
    ctx.lineTo(22, 60);
    ctx.closePath();
    ctx.fillPath();
}

void drawGlyph(gfx::Context& ctx, Glyph glyph) {
    constexpr float quarter = std::numbers::pi_v<float> / 4;
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineJoin(gfx::LineJoin::Round);
    switch (glyph) {
    case Glyph::Dots:
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                ctx.fillEllipse({25.0f + 20.0f * float(col), 25.0f + 20.0f * float(row), 10, 10});
        break;
    case Glyph::House:
        ctx.beginPath();
        ctx.moveTo(50, 20);
        ctx.lineTo(82, 49);
        ctx.lineTo(73, 49);
        ctx.lineTo(73, 79);
        ctx.lineTo(27, 79);
        ctx.lineTo(27, 49);
        ctx.lineTo(18, 49);
        ctx.closePath();
        ctx.addRect({44, 59, 12, 20});  // the door, cut out
        ctx.fillPath(gfx::FillRule::EvenOdd);
        break;
    case Glyph::ArrowRight:
    case Glyph::ArrowLeft: {
        const float dir = glyph == Glyph::ArrowRight ? 1.0f : -1.0f;
        ctx.setLineWidth(10);
        ctx.beginPath();
        ctx.moveTo(50 - 10 * dir, 26);
        ctx.lineTo(50 + 14 * dir, 50);
        ctx.lineTo(50 - 10 * dir, 74);
        ctx.strokePath();
        break;
    }
    case Glyph::Cross:
        ctx.setLineWidth(10);
        strokeLine(ctx, 32, 32, 68, 68);
        strokeLine(ctx, 68, 32, 32, 68);
        break;
    case Glyph::SpeakerOn:
        drawSpeaker(ctx);
        ctx.setLineWidth(6);
        for (float radius : {12.0f, 24.0f}) {
            ctx.beginPath();
            ctx.arc(52, 50, radius, -quarter, quarter, true);
            ctx.strokePath();
        }
        break;
    case Glyph::SpeakerOff:
        drawSpeaker(ctx);
        ctx.setLineWidth(6);
        strokeLine(ctx, 62, 40, 80, 60);
        strokeLine(ctx, 80, 40, 62, 60);
        break;
    case Glyph::Magnifier:
        ctx.setLineWidth(8);
        ctx.beginPath();
        ctx.addEllipse({26, 26, 34, 34});
        ctx.strokePath();
        ctx.setLineWidth(11);
        strokeLine(ctx, 58, 58, 75, 75);
        break;
    case Glyph::Return:
        // A shaft out to the right, round a half turn and back, with the
        // head at its start pointing left.
        ctx.setLineWidth(9);
        ctx.beginPath();
        ctx.moveTo(36, 38);
        ctx.lineTo(58, 38);
        ctx.arc(58, 57, 19, -std::numbers::pi_v<float> / 2, std::numbers::pi_v<float> / 2, true);
        ctx.lineTo(34, 76);
        ctx.strokePath();
        ctx.beginPath();
        ctx.moveTo(18, 38);
        ctx.lineTo(38, 23);
        ctx.lineTo(38, 53);
        ctx.closePath();
        ctx.fillPath();
        break;
    case Glyph::List:
        ctx.setLineWidth(8);
        for (float y : {30.0f, 50.0f, 70.0f}) {
            ctx.fillEllipse({21, y - 5, 10, 10});
            strokeLine(ctx, 41, y, 77, y);
        }
        break;
    case Glyph::Bookmark:
    case Glyph::Bookmarked:
    case Glyph::BookmarkAdd:
        ctx.beginPath();
        ctx.moveTo(31, 20);
        ctx.lineTo(69, 20);
        ctx.lineTo(69, 80);
        ctx.lineTo(50, 63);
        ctx.lineTo(31, 80);
        ctx.closePath();
        if (glyph == Glyph::Bookmarked) {
            ctx.fillPath();
            break;
        }
        ctx.setLineWidth(7);
        ctx.strokePath();
        if (glyph == Glyph::BookmarkAdd) {
            ctx.setLineWidth(6);
            strokeLine(ctx, 50, 32, 50, 54);
            strokeLine(ctx, 39, 43, 61, 43);
        }
        break;
    case Glyph::Shelf:
        // Two books standing, one leaning on them, on a shelf board.
        ctx.fillRect({22, 28, 13, 44});
        ctx.fillRect({39, 21, 13, 51});
        ctx.beginPath();
        ctx.moveTo(56, 33);
        ctx.lineTo(68, 29);
        ctx.lineTo(80, 69);
        ctx.lineTo(68, 73);
        ctx.closePath();
        ctx.fillPath();
        ctx.fillRect({16, 76, 68, 7});
        break;
    case Glyph::Share:
        ctx.setLineWidth(7);
        ctx.beginPath();
        ctx.moveTo(38, 44);
        ctx.lineTo(26, 44);
        ctx.lineTo(26, 80);
        ctx.lineTo(74, 80);
        ctx.lineTo(74, 44);
        ctx.lineTo(62, 44);
        ctx.strokePath();
        strokeLine(ctx, 50, 62, 50, 20);
        ctx.beginPath();
        ctx.moveTo(37, 32);
        ctx.lineTo(50, 19);
        ctx.lineTo(63, 32);
        ctx.strokePath();
        break;
    case Glyph::Bubble:
        // The bubble with three dots cut out of it.
        ctx.beginPath();
        ctx.addRoundedRect({18, 22, 64, 44}, 14);
        for (float x : {36.0f, 50.0f, 64.0f}) ctx.addEllipse({x - 5, 39, 10, 10});
        ctx.fillPath(gfx::FillRule::EvenOdd);
        ctx.beginPath();
        ctx.moveTo(32, 60);
        ctx.lineTo(26, 82);
        ctx.lineTo(50, 60);
        ctx.closePath();
        ctx.fillPath();
        break;
    case Glyph::Send:
        ctx.beginPath();
        ctx.moveTo(16, 48);
        ctx.lineTo(84, 20);
        ctx.lineTo(62, 82);
        ctx.lineTo(48, 58);
        ctx.closePath();
        ctx.fillPath();
        break;
    case Glyph::Person:
        ctx.fillEllipse({37, 16, 26, 26});
        ctx.beginPath();
        ctx.moveTo(22, 84);
        ctx.lineTo(22, 70);
        ctx.curveTo(22, 48, 78, 48, 78, 70);
        ctx.lineTo(78, 84);
        ctx.closePath();
        ctx.fillPath();
        break;
    case Glyph::SignIn:
        ctx.setLineWidth(8);
        ctx.beginPath();
        ctx.moveTo(56, 22);
        ctx.lineTo(76, 22);
        ctx.lineTo(76, 78);
        ctx.lineTo(56, 78);
        ctx.strokePath();
        strokeLine(ctx, 20, 50, 58, 50);
        ctx.beginPath();
        ctx.moveTo(45, 36);
        ctx.lineTo(59, 50);
        ctx.lineTo(45, 64);
        ctx.strokePath();
        break;
    default:
        break;   // drawn to the whole picture by drawBackdrop
    }
}

// A piece of a view (a background, a frame, a tab, a bar, a strip, the
// slider's parts, the share form's sheet), drawn to the picture's whole size.
void drawBackdrop(gfx::Context& ctx, const Picture& picture) {
    const float w = picture.size.width;
    const float h = picture.size.height;
    switch (picture.glyph) {
    case Glyph::Band:
        // Dark and see-through, darker towards the bottom, with a lit line
        // along the top edge.
        ctx.drawLinearGradient({{0, {0.10f, 0.11f, 0.14f, 0.72f}}, {1, {0.02f, 0.02f, 0.03f, 0.90f}}},
                               {0, 0}, {0, h});
        ctx.setFillColor(kPlateEdge);
        ctx.fillRect({0, 0, w, 2});
        break;
    case Glyph::Card: {
        // A light card, its border lit blue when marked.
        const gfx::Rect card{3, 3, w - 6, h - 6};
        ctx.setFillColor(gfx::Color{0.93f, 0.93f, 0.95f, 0.95f});
        ctx.beginPath();
        ctx.addRoundedRect(card, 8);
        ctx.fillPath();
        // A dark band along the bottom, under the white page title.
        ctx.save();
        ctx.beginPath();
        ctx.addRoundedRect(card, 8);
        ctx.clip();
        ctx.setFillColor(gfx::Color{0.16f, 0.18f, 0.22f, 0.95f});
        ctx.fillRect({0, h - 36, w, 36});
        ctx.restore();
        ctx.setStrokeColor(picture.highlighted ? kLitPlate : gfx::Color{0.55f, 0.57f, 0.62f, 1});
        ctx.setLineWidth(picture.highlighted ? 6 : 2);
        ctx.beginPath();
        ctx.addRoundedRect(card, 8);
        ctx.strokePath();
        break;
    }
    case Glyph::Chevron: {
        // A rounded tab with a downward chevron: lit when pressed.
        const gfx::Rect tab{1, 1, w - 2, h - 2};
        ctx.setFillColor(picture.highlighted ? kLitPlate : kPlate);
        ctx.beginPath();
        ctx.addRoundedRect(tab, h / 3);
        ctx.fillPath();
        ctx.setStrokeColor(picture.highlighted ? kLitPlateEdge : kPlateEdge);
        ctx.setLineWidth(1.5f);
        ctx.beginPath();
        ctx.addRoundedRect(tab, h / 3);
        ctx.strokePath();
        ctx.setStrokeColor(picture.highlighted ? kLitInk : kInk);
        ctx.setLineCap(gfx::LineCap::Round);
        ctx.setLineJoin(gfx::LineJoin::Round);
        ctx.setLineWidth(std::max(2.0f, h / 8));
        ctx.beginPath();
        ctx.moveTo(w / 2 - h / 3, h * 0.35f);
        ctx.lineTo(w / 2, h * 0.65f);
        ctx.lineTo(w / 2 + h / 3, h * 0.35f);
        ctx.strokePath();
        break;
    }
    case Glyph::TopBar:
    case Glyph::BottomBar: {
        // Near black, a shade lighter at the top, with a lit line along the
        // edge that faces the page.
        ctx.drawLinearGradient({{0, {0.13f, 0.14f, 0.17f, 0.97f}}, {1, {0.03f, 0.03f, 0.04f, 0.97f}}}, {0, 0}, {0, h});
        ctx.setFillColor(kPlateEdge);
        ctx.fillRect({0, picture.glyph == Glyph::TopBar ? h - 1 : 0, w, 1});
        break;
    }
    case Glyph::TitleStrip:
        // See-through, darkest in the middle where the page title sits,
        // with lit lines along both edges.
        ctx.drawLinearGradient({{0, {0.10f, 0.11f, 0.14f, 0.70f}},
                                {0.5f, {0.02f, 0.02f, 0.03f, 0.88f}},
                                {1, {0.10f, 0.11f, 0.14f, 0.70f}}},
                               {0, 0}, {0, h});
        ctx.setFillColor(kPlateEdge);
        ctx.fillRect({0, 0, w, 2});
        ctx.fillRect({0, h - 2, w, 2});
        break;
    case Glyph::PanelLeftEdge:
    case Glyph::PanelRightEdge: {
        // A dark sheet; the 4-point strip the popup leaves beside its table
        // is a lighter border with a lit line on the page's side.
        const bool left = picture.glyph == Glyph::PanelLeftEdge;
        ctx.setFillColor(gfx::Color{0.07f, 0.08f, 0.10f, 0.94f});
        ctx.fillRect({0, 0, w, h});
        ctx.setFillColor(gfx::Color{0.24f, 0.26f, 0.31f, 0.97f});
        ctx.fillRect({left ? 0 : w - 4, 0, 4, h});
        ctx.setFillColor(kLitPlateEdge);
        ctx.fillRect({left ? 0 : w - 1, 0, 1, h});
        break;
    }
    case Glyph::Header:
        ctx.drawLinearGradient({{0, {0.22f, 0.24f, 0.29f, 0.97f}}, {1, {0.12f, 0.13f, 0.16f, 0.97f}}}, {0, 0}, {0, h});
        ctx.setFillColor(kPlateEdge);
        ctx.fillRect({0, h - 1, w, 1});
        break;
    case Glyph::Track: {
        // A rail 6 points thick with round ends inside the 6-point caps.
        const gfx::Rect rail{1, h / 2 - 3, w - 2, 6};
        ctx.setFillColor(gfx::Color{1, 1, 1, 0.30f});
        ctx.beginPath();
        ctx.addRoundedRect(rail, 3);
        ctx.fillPath();
        ctx.setFillColor(gfx::Color{1, 1, 1, 0.55f});
        ctx.fillRect({4, rail.origin.y, w - 8, 1});
        break;
    }
    case Glyph::Knob: {
        // A light knob with a dark ring; lit blue while dragged.
        const gfx::Rect disc{1.5f, 1.5f, w - 3, h - 3};
        ctx.setFillColor(picture.highlighted ? kLitPlate : gfx::Color{0.93f, 0.93f, 0.95f, 1});
        ctx.fillEllipse(disc);
        ctx.setStrokeColor(picture.highlighted ? kLitInk : gfx::Color{0.20f, 0.21f, 0.25f, 1});
        ctx.setLineWidth(1.5f);
        ctx.beginPath();
        ctx.addEllipse(disc);
        ctx.strokePath();
        break;
    }
    case Glyph::Form: {
        const gfx::Rect sheet{1, 1, w - 2, h - 2};
        ctx.setFillColor(gfx::Color{0.09f, 0.10f, 0.13f, 0.96f});
        ctx.beginPath();
        ctx.addRoundedRect(sheet, 12);
        ctx.fillPath();
        ctx.setStrokeColor(kPlateEdge);
        ctx.setLineWidth(2);
        ctx.beginPath();
        ctx.addRoundedRect(sheet, 12);
        ctx.strokePath();
        break;
    }
    case Glyph::PageDot:
        if (picture.highlighted) {
            // Solid white inside a soft dark edge, so that it shows on light
            // pictures as well as on dark ones.
            ctx.setFillColor(gfx::Color{0, 0, 0, 0.22f});
            ctx.fillEllipse({0, 0, w, h});
            ctx.setFillColor(gfx::Color{0, 0, 0, 0.30f});
            ctx.fillEllipse({0.75f, 0.75f, w - 1.5f, h - 1.5f});
            ctx.setFillColor(gfx::Color{1, 1, 1, 1});
            ctx.fillEllipse({1.75f, 1.75f, w - 3.5f, h - 3.5f});
        } else {
            // Grey-white and see-through, with a lighter rim.
            ctx.setFillColor(gfx::Color{0.82f, 0.83f, 0.85f, 0.50f});
            ctx.fillEllipse({1.75f, 1.75f, w - 3.5f, h - 3.5f});
            ctx.setStrokeColor(gfx::Color{1, 1, 1, 0.45f});
            ctx.setLineWidth(1);
            ctx.beginPath();
            ctx.addEllipse({2.25f, 2.25f, w - 4.5f, h - 4.5f});
            ctx.strokePath();
        }
        break;
    case Glyph::Field: {
        // Light, so the text typed on it (dark) reads.
        const gfx::Rect field{1, 1, w - 2, h - 2};
        ctx.setFillColor(gfx::Color{0.96f, 0.96f, 0.97f, 1});
        ctx.beginPath();
        ctx.addRoundedRect(field, 6);
        ctx.fillPath();
        ctx.setStrokeColor(gfx::Color{0.55f, 0.57f, 0.62f, 1});
        ctx.setLineWidth(1.5f);
        ctx.beginPath();
        ctx.addRoundedRect(field, 6);
        ctx.strokePath();
        break;
    }
    default:
        break;
    }
}

// A button whose plate is the whole picture, rounded, with the glyph in a
// square as high as the picture in its middle.
void drawPill(gfx::Context& ctx, const Picture& picture) {
    const float w = picture.size.width;
    const float h = picture.size.height;
    const gfx::Rect plate{1, 1, w - 2, h - 2};
    const float radius = std::min(8.0f, h / 3);
    ctx.setFillColor(picture.highlighted ? kLitPlate : kPlate);
    ctx.beginPath();
    ctx.addRoundedRect(plate, radius);
    ctx.fillPath();
    ctx.setStrokeColor(picture.highlighted ? kLitPlateEdge : kPlateEdge);
    ctx.setLineWidth(1);
    ctx.beginPath();
    ctx.addRoundedRect(plate, radius);
    ctx.strokePath();
    const float k = h / kGlyphBox;
    ctx.translate((w - h) / 2, 0);
    ctx.scale(k, k);
    setInk(ctx, picture.highlighted);
    drawGlyph(ctx, picture.glyph);
}

// A bare glyph over the whole picture, lit blue with a white rim, to stand
// out on a dark row.
void drawMark(gfx::Context& ctx, const Picture& picture) {
    const float side = std::min(picture.size.width, picture.size.height);
    ctx.translate((picture.size.width - side) / 2, (picture.size.height - side) / 2);
    ctx.scale(side / kGlyphBox, side / kGlyphBox);
    ctx.setFillColor(kLitInk);
    ctx.setStrokeColor(kLitInk);
    ctx.save();
    ctx.translate(50, 50);
    ctx.scale(1.25f, 1.25f);
    ctx.translate(-50, -50);
    drawGlyph(ctx, picture.glyph);
    ctx.restore();
    ctx.setFillColor(kLitPlate);
    ctx.setStrokeColor(kLitPlate);
    drawGlyph(ctx, picture.glyph);
}

} // namespace

const std::vector<Picture>& Artwork::pictures() {
    static const std::vector<Picture> catalogue = makeCatalogue();
    return catalogue;
}

const Picture* Artwork::find(std::string_view name) {
    for (const auto& p : pictures())
        if (p.name == name) return &p;
    return nullptr;
}

std::string Artwork::fileName(const Picture& picture, int scale) {
    if (scale != 2) return picture.name;
    auto dot = picture.name.rfind('.');
    return picture.name.substr(0, dot) + "@2x" + picture.name.substr(dot);
}

gfx::ImagePtr Artwork::draw(const Picture& picture, int scale) {
    if (picture.glyph == Glyph::Exercise) return drawExercisePicture(picture, scale);
    if (picture.glyph == Glyph::Gallery) return drawGalleryPicture(picture, scale);
    if (picture.glyph == Glyph::Media) return drawMediaPicture(picture, scale);
    if (picture.glyph == Glyph::Quiz) return drawQuizPicture(picture, scale);
    gfx::BitmapContext ctx(picture.size, false, scale == 2 ? 2.0f : 1.0f);
    switch (picture.shape) {
    case Shape::Backdrop:
        drawBackdrop(ctx, picture);
        return ctx.image();
    case Shape::Pill:
        drawPill(ctx, picture);
        return ctx.image();
    case Shape::Mark:
        drawMark(ctx, picture);
        return ctx.image();
    case Shape::Button:
        break;
    }
    const float side = std::min(picture.size.width, picture.size.height);
    const float k = side / kGlyphBox;
    ctx.translate((picture.size.width - side) / 2, (picture.size.height - side) / 2);
    ctx.scale(k, k);

    // The plate: a rounded square, dark and see-through, or lit when pressed.
    const gfx::Rect plate{3, 3, kGlyphBox - 6, kGlyphBox - 6};
    ctx.setFillColor(picture.highlighted ? kLitPlate : kPlate);
    ctx.beginPath();
    ctx.addRoundedRect(plate, 20);
    ctx.fillPath();
    ctx.setStrokeColor(picture.highlighted ? kLitPlateEdge : kPlateEdge);
    ctx.setLineWidth(3);
    ctx.beginPath();
    ctx.addRoundedRect(plate, 20);
    ctx.strokePath();

    setInk(ctx, picture.highlighted);
    drawGlyph(ctx, picture.glyph);
    return ctx.image();
}

} // namespace artmaker
