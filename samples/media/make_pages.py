#!/usr/bin/env python3
"""Writes the sample publication's book.xml and pages/*.xml from the tables
below. Edit the tables and run this, then make_images.py --snaps to redraw
the thumbnails from the new layout; the written files are committed.

The book (1024 x 768, landscape, turned by the slider, basic panel):
  launch       the splash page shown while the book starts
  section 1    page1 (cover)  page2 (+ sub-pages page2_1, page2_2)
               page3 (animations)  page4 (play groups)  page5 (slide bindings)
               page6 (picture and text components)  page7 (rich text)
               page8 (exercises)
  section 2    night1  night2 (+ upright twin night2_port)  night3 (the end)
  section 3    gallery1 (photo gallery, grid strip)  gallery2 (carousel,
               panorama)  gallery3 (slideshow, split columns, auto strip)
               gallery4 (catalogue columns, scroll-triggered column,
               selectable list)  quiz (five questions)  puzzle (a jigsaw)
  section 4    media (a sound with its bar, a film, a frame sequence, an
               HTML5 package and a group of sounds that play one at a time),
               reached by the second button of night3
  cover_day    the ribbon laid over the garden pages (shared by page2..page5)
  cover_night  the ribbon laid over the night pages
"""
import os
from xml.sax.saxutils import escape

BOOK = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "book"))
IMAGE = "com.kx.flex.components.objects.kxImage::KXImageComponent"
PATH_CLASS = "com.tavro.flex.core.movement.model::CatmullRomMovePath"
TEMPLATE = "com.kx.flex.components.objects.template::KXTemplateComponent"
ROLLING_TEXT = "com.kx.flex.components.objects.kxText.kxRollingText::KXRollingTextComponent"
FONT_SLIDER = "com.kx.flex.components.objects.textslider::KXTextSliderComponent"
BUTTON = "com.kx.flex.components.objects.kxButton::KXLocalButtonComponent"
# The module ids of the template objects of the "Pictures and words" page.
SLIDER_MODULE = "moduleuicomponent.photo.multipleleaf::KXHorSliderImageUIComponent"
COLUMN_MODULE = "moduleuicomponent.mousescroll::KXMouseVerScrollNoSelectedComponent"
TURNING_MODULE = "moduleuicomponent.module.taobao::KX360RotatingImageUIComponent"
DRAWER_MODULE = "moduleuicomponent.drawer::KXHorRightUIComponent"
COUNTER = "com.kx.flex.components.objects.counter::KXCounterComponent"
TIMER = "com.kx.flex.components.objects.kxtimer::KXTimerComponent"
# The module ids of the template objects of the "Exercises" page.
COLUMNS_MODULE = "moduleuicomponent.connectline::KXConnectLineUIComponent"
ROWS_MODULE = "moduleuicomponent.connectline::KXConnectHorLineUIComponent"
PAINT_MODULE = "moduleuicomponent.photo.signleaf.paint::KXPaintingUIComponent"
# The module ids and class of the gallery pages' objects.
GALLERY_MODULE = "moduleuicomponent.photo.multipleleaf::KXMaskSliderImageUIComponent"
GRID_MODULE = "moduleuicomponent.mousescroll::KXMouseHorScrollUIComponent"
CAROUSEL_MODULE = "moduleuicomponent.module.magazine::KXCarouselImageUIComponent"
PANORAMA_MODULE = "moduleuicomponent.photo.signleaf.panoroma::KXPanoromaUIComponent"
SLIDESHOW = "com.kx.flex.components.objects.effect::KXSliderEffectComponent"
SLICE_MODULE = "moduleuicomponent.sliderhand::KXSliderSliceComponent"
STRIP_MODULE = "moduleuicomponent.module.magazine::KXHorSlideshowImageUIComponent"
CATALOGUE_MODULE = "moduleuicomponent.mousescroll::KXMouseCatalogVScrollUIComponent"
SCROLL_COLUMN_MODULE = "moduleuicomponent.mousescroll::KXMouseVerInteractScrollUIComponent"
SELECT_MODULE = "moduleuicomponent.photo.multipleleaf::KXVerSlideImageSelectUIComponent"
QUIZ_MODULE = "moduleuicomponent.exam::KXExamUIComponent"
PUZZLE_MODULE = "moduleuicomponent.multiMedia.game.puzzleGame::KXPuzzleGameUIComponent"
SOUND = "com.kx.flex.components.objects.kxAudio::KXMp3Component"
FILM = "com.kx.flex.components.objects.kxVideo::KXLocalVideoComponent"
FRAMES = "com.kx.flex.components.objects.kxImage::KXGIFComponent"
HTML5 = "com.kx.flex.components.objects.html::KXHtml5Component"
MEDIA_GROUP = "com.kx.flex.components.objects.caseComponent::PlayCaseComponent"
ITEM_CLICK = "BEHAVIOR_ON_TEMPLATE_ITEM_CLICK"
ITEM_CHANGED = "BEHAVIOR_ON_TEMPLATE_ITEM_CHANGE_COMPLETE"

# The pictures of the "Pictures and words" page (make_images.py draws them).
SLIDES = ["slide_%d.png" % k for k in range(1, 5)]
COLUMN = ["column_%d.png" % k for k in range(1, 7)]
TURN_FRAMES = ["turn_%02d.png" % k for k in range(36)]
DRAWER_ITEMS = ["menu_hide", "menu_show", "menu_spin"]
# The pictures of the "Exercises" page: the cells matched by lines (the
# first of each pair shows a word, its partner a shape) and the line art to
# colour.
MATCH_PAIRS = ["circle", "square", "triangle"]
PAINT_PICTURE = "paint_flower.png"


def tag(name, value):
    return "<%s>%s</%s>" % (name, escape(str(value)), name)


# ------------------------------------------------------------------ builders

def anim(kind, duration, delay=None, extra=None, repeat=None, ease=None, class_name=None):
    """One "Animation" element. `extra` holds further Data children."""
    parts = []
    if kind:
        parts.append(tag("AnimationType", kind))
    parts.append(tag("Duration", duration))
    if delay is not None:
        parts.append(tag("Delay", delay))
    if repeat is not None:
        parts.append(tag("Repeat", repeat))
    if ease:
        parts.append(tag("EaseType", ease))
    if extra:
        parts.append(extra)
    head = "\n        " + tag("ClassName", class_name) if class_name else ""
    return ("      <Animation>%s\n        <Data>%s</Data>\n      </Animation>"
            % (head, "".join(parts)))


def behaviour(event, function, target="", value=None):
    v = "\n        " + tag("Value", value) if value is not None else ""
    return ("      <Behavior>\n        %s\n        %s\n        %s\n"
            "        <IsRepeat>true</IsRepeat>%s\n      </Behavior>"
            % (tag("EventName", event), tag("FunctionObjectID", target), tag("FunctionName", function), v))


def item_event(event, index, function, target="", value=None):
    """A behaviour of a component's item event (a picture or frame shown),
    for the item of `index`."""
    v = "\n        " + tag("Value", value) if value is not None else ""
    return ("      <Behavior>\n        %s\n        %s\n        %s\n        %s\n"
            "        <IsRepeat>true</IsRepeat>%s\n      </Behavior>"
            % (tag("EventName", event), tag("EventValue", index), tag("FunctionObjectID", target),
               tag("FunctionName", function), v))


def click(function, target="", value=None):
    return behaviour("BEHAVIOR_ON_CLICK", function, target, value)


def obj(oid, name, x, y, w, h, src, rotation=0, alpha=None, hidden=False, play=False, behaviours=(),
        animations=(), repeat=None, data="", component=None, media=False):
    """One object; a picture by default, or with `component` = (ClassName, the
    inner XML of its Data) any other kind."""
    lines = ["  <Container>",
             "    " + tag("ID", oid),
             "    " + tag("Name", name),
             "    <X>%g</X><Y>%g</Y><Width>%g</Width><Height>%g</Height>" % (x, y, w, h),
             "    " + tag("Rotation", rotation)]
    if alpha is not None:
        lines.append("    " + tag("Alpha", alpha))
    if repeat is not None:
        lines.append("    " + tag("AnimationRepeat", repeat))
    lines += ["    " + tag("IsHideAtBegining", "true" if hidden else "false"),
              "    " + tag("IsPlayAnimationAtBegining", "true" if play else "false"),
              "    " + tag("IsPlayVideoOrAudioAtBegining", "true" if media else "false")]
    if behaviours:
        lines += ["    <Behaviors>"] + list(behaviours) + ["    </Behaviors>"]
    if animations:
        lines += ["    <Animations>"] + list(animations) + ["    </Animations>"]
    class_name, body = component if component else (IMAGE, tag("LocalSourceID", src) + data)
    lines += ["    <Component>",
              "      " + tag("ClassName", class_name),
              "      <Data>" + body + "</Data>",
              "    </Component>",
              "  </Container>"]
    return "\n".join(lines)


def page(pid, title, description, *, objects, background=None, snap=True, portrait=False, sub_pages=(),
         covered_by=None, link=None, effect=("transitionPush", "left", 400), load_snap=True, group_play=False,
         groups=(), delays=(), navigation=True, comment=""):
    w, h = (768, 1024) if portrait else (1024, 768)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Written by samples/media/make_pages.py. %s -->" % escape(comment) if comment else
           "<!-- Written by samples/media/make_pages.py. -->",
           "<Page>",
           "  " + tag("ID", pid),
           "  " + tag("Title", title),
           "  " + tag("Description", description)]
    if snap:
        out.append("  " + tag("SnapID", "snap_%s.png" % pid))
    if not load_snap:
        # Turns the page's slide bindings on (and shows no thumbnail while it loads).
        out.append("  <IsLoadSnap>false</IsLoadSnap>")
    out += ["  <EnablePageTurnByHand>true</EnablePageTurnByHand>",
            "  " + tag("Type", "PAGE_TYPE_VER" if portrait else "PAGE_TYPE_HOR"),
            "  " + tag("Width", w),
            "  " + tag("Height", h)]
    if link:
        out.append("  " + tag("LinkPageID", link))
    out.append("  " + tag("EnableNavigation", "true" if navigation else "false"))
    out.append("  " + tag("IsGroupPlay", "true" if group_play else "false"))
    if sub_pages:
        out += ["  <NavePageIds>"] + ["    " + tag("NavePageId", s) for s in sub_pages] + ["  </NavePageIds>"]
    out += ["  " + tag("PageChangeEffectType", effect[0]),
            "  " + tag("PageChangeEffectDir", effect[1]),
            "  " + tag("PageChangeEffectDuration", effect[2]),
            "  <State>PAGE_NORMAL_STATE</State>"]
    if covered_by:
        out.append("  " + tag("BeCoveredPageID", covered_by))
    if background:
        out += ["  <Background>", "\n".join("  " + line for line in background.split("\n")), "  </Background>"]
    out += ["  <Containers>"] + ["\n".join("  " + line for line in o.split("\n")) for o in objects] + \
           ["  </Containers>"]
    if groups:
        out.append("  <PlaySequence>")
        for g in groups:
            out.append("    <Group>" + "".join(tag("ID", i) for i in g) + "</Group>")
        out.append("  </PlaySequence>")
    if delays:
        out += ["  <PlaySequenceDelay>"] + ["    " + tag("Delay", d) for d in delays] + ["  </PlaySequenceDelay>"]
    out.append("</Page>")
    return pid, title, snap, "\n".join(out) + "\n"


def bg(pid, src, width=1024, height=768):
    return obj(pid + "_background", "Background", 0, 0, width, height, src)


# --------------------------------------------------------------------- pages

def keys_extra():
    """Key frames of the "key frames" card: two steps to the right and home again
    (points are the card's centre)."""
    models = [(460, 330, 600, 200, 110, 10, 0.8), (660, 330, 700, 240, 132, 0, 1),
              (260, 375, 700, 200, 110, 0, 1)]
    body = "".join(
        "<AnimationModel>" + tag("PointX", x) + tag("PointY", y) + tag("Duration", d) + tag("ObjWidth", w) +
        tag("ObjHeight", h) + tag("ObjRotation", r) + tag("ObjAlpha", a) + "</AnimationModel>"
        for x, y, d, w, h, r, a in models)
    return "<AnimationData><AnimationModels>" + body + "</AnimationModels></AnimationData>"


def path_extra():
    points = [(820, 375), (900, 300), (760, 260), (820, 375)]
    return "<Points>" + "".join("<Point>" + tag("X", x) + tag("Y", y) + "</Point>" for x, y in points) + "</Points>"


def replay(oid):
    return click("FUNCTION_PLAY_ANIMATION", oid)


def template(module, module_data):
    return TEMPLATE, tag("ModuleID", module) + "<ModuleData>" + module_data + "</ModuleData>"


def rich_text_markup():
    """The rich text's runs, as the text-flow markup the rolling text reads:
    paragraphs of spans, each span with its own size, weight, style,
    underline and colour."""
    def span(text, size, color="#2a2a2a", bold=False, italic=False, underline=False):
        attrs = 'fontSize="%g" color="%s"' % (size, color)
        if bold:
            attrs += ' fontWeight="bold"'
        if italic:
            attrs += ' fontStyle="italic"'
        if underline:
            attrs += ' textDecoration="underline"'
        return "<span %s>%s</span>" % (attrs, escape(text))

    def para(align, *spans):
        return '<p textAlign="%s">%s</p>' % (align, "".join(spans))

    return "<TextFlow>" + "".join([
        para("center", span("Words that roll", 40, "#2c6e33", bold=True)),
        para("left", span("Rich text mixes ", 26), span("bold", 26, "#a0523c", bold=True), span(", ", 26),
             span("italic", 26, "#3b4a9a", italic=True), span(" and ", 26),
             span("underlined", 26, "#2c6e33", underline=True),
             span(" runs in one paragraph, each in its own size and colour.", 26)),
        para("left", span("\u4e2d\u6587\u4e5f\u53ef\u4ee5\uff1a\u4f60\u597d\uff0c\u4e16\u754c\uff01", 32, "#c0392b")),
        para("justify", span("A paragraph set justified fills each of its lines from edge to edge, but its "
                             "last. The box is shorter than its text: drag it up to read on.", 22, "#444444")),
        para("right", span("set to the right", 20, "#6a4fb0", italic=True)),
    ]) + "</TextFlow>"


def rich_text_page():
    """The page after "Pictures and words": rich text in runs of several
    styles, with a Chinese line."""
    rich = (tag("Version", 0) + tag("TextContent", rich_text_markup()) +
            "<bgcolor>255;255;255</bgcolor><bgalhpa>0.7</bgalhpa>")
    return page(
        "page7", "Rich text", "Runs of several sizes, styles and colours, with a Chinese line",
        covered_by="cover_day", background=bg("page7", "bg_meadow.png"),
        comment="Rich text, read from the text-flow markup of a rolling text.",
        objects=[
            obj("rich_title", "Title", 192, 36, 640, 64, "title_rich.png"),
            obj("rich_text", "Rich text", 162, 130, 700, 200, "", component=(ROLLING_TEXT, rich)),
        ])


def match_module(first, second, order):
    """A line-matching object's module data: one row per pair, the first
    cell a word whose LinkID names its partner, the second cell a shape
    shown in `order` (so the right partner is not always across)."""
    rows = []
    for k, name in enumerate(MATCH_PAIRS):
        partner = MATCH_PAIRS[order[k]]
        rows.append("<Row><%s>%s%s%s</%s><%s>%s%s%s</%s></Row>" % (
            first, tag("CellID", "word_" + name), tag("LinkID", "shape_" + name),
            tag("SourceID", "match_word_%s.png" % name), first,
            second, tag("CellID", "shape_" + partner), tag("LinkID", "word_" + partner),
            tag("SourceID", "match_shape_%s.png" % partner), second))
    return ("<Line>" + tag("LineColor", "0x3b4a9a") + tag("LineThickness", 6) + tag("LineAlpha", 0.8) +
            "</Line><Rows>" + "".join(rows) + "</Rows>")


def exercise_page():
    """The exercises: a counter with a button that adds to it, a timer
    counting down from 30 seconds, line matching in columns and in rows,
    and a picture to colour."""
    counter = (tag("scope", "page") + tag("fontSize", 40) + tag("fontColor", "0x2c6e33") +
               tag("minValue", 0) + tag("maxValue", 10))
    timer = (tag("isPlayOrderbyDesc", "true") + tag("isPlayMillisecond", "false") +
             tag("isStaticType", "false") + tag("maxTimer", 30) + tag("fontColor", "0xa0523c") +
             tag("fontSize", 40))
    columns = match_module("LeftCell", "RightCell", (1, 2, 0)) + tag("LineGap", 120) + tag("RowGap", 16)
    rows = match_module("UpCell", "DownCell", (2, 0, 1)) + tag("LineGap", 80) + tag("RowGap", 16)
    paint = tag("sourceID", PAINT_PICTURE) + tag("lineThickness", 12)
    return page(
        "page8", "Exercises", "A counter, a timer, lines that match words to shapes and a picture to colour",
        covered_by="cover_day", background=bg("page8", "bg_meadow.png"),
        comment="The exercises: the plus button adds one to the counter; the timer counts down from 30 "
                "seconds when the page opens; each word is joined to its shape by a line drawn from one to "
                "the other, across in columns and down in rows; the flower is coloured with a finger.",
        objects=[
            obj("exercise_title", "Title", 192, 24, 640, 64, "title_exercise.png"),
            obj("counter", "Counter", 40, 110, 120, 64, "", component=(COUNTER, counter)),
            obj("counter_plus", "Add one", 170, 110, 64, 64, "btn_plus.png",
                behaviours=[click("FUNCTION_COUNTER_PLUS", "counter", 1)]),
            obj("timer", "Timer", 40, 200, 194, 64, "", media=True, component=(TIMER, timer)),
            obj("match_columns", "Words and shapes, across", 264, 110, 340, 300, "",
                component=template(COLUMNS_MODULE, columns)),
            obj("match_rows", "Words and shapes, down", 40, 440, 564, 260, "",
                component=template(ROWS_MODULE, rows)),
            obj("paint", "Colour the flower", 634, 110, 360, 590, "", component=template(PAINT_MODULE, paint)),
        ])


def words_page():
    """The picture and text components: text the font-size slider resizes,
    a two-picture button, a paged picture slider with its dots, a picture
    column, a turning object and a drawer menu (rich text is on the page
    after it)."""
    plain = (tag("Version", 1) +
             tag("TextContent", "This text takes the size the slider below sets. Slide it to the right and "
                                "the words grow, to the left and they shrink; the size is kept when you "
                                "turn the page and come back.") +
             "<defaultTextLayoutFormat><fontFamily>DejaVu Serif</fontFamily><fontSize>20</fontSize>"
             "<color>42;42;42</color><textAlign>left</textAlign></defaultTextLayoutFormat>"
             "<bgcolor>255;250;235</bgcolor><bgalhpa>0.9</bgalhpa>"
             "<borderVisible>true</borderVisible><borderColor>138;122;90</borderColor>"
             "<IsStaticText>true</IsStaticText>")
    sizes = tag("MaxSize", 36) + tag("MinSize", 12) + tag("CurrentSize", 20)
    slides = "".join(tag("sourceID", s) for s in SLIDES) + tag("IsShowNavi", "true") + "<SourceDes>" + "".join(
        "<Render>" + tag("RenderID", s) + tag("RenderDes", d) + "</Render>"
        for s, d in zip(SLIDES, ["Spring", "Summer", "Autumn", "Winter"])) + "</SourceDes>"
    column = "".join(tag("SourceID", c) for c in COLUMN) + tag("ItemWidth", 140) + tag("ItemHeight", 100)
    turning = ("".join(tag("sourceID", f) for f in TURN_FRAMES) + tag("Speed", 6) +
               tag("IsAutoRotation", "false") + tag("RotationType", "clockwise") + tag("IsHorSlider", "true") +
               tag("IsAllowZoom", "false"))
    renderer = "<renderer>" + tag("mouseUpSourceID", "%s.png") + tag("mouseDownSourceID", "%s_down.png") + "</renderer>"
    drawer = renderer % ("drawer_handle", "drawer_handle") + "".join(renderer % (m, m) for m in DRAWER_ITEMS)
    spin = anim("ANIMATION_SPIN", 1000, extra=tag("CustomProperties", 360))
    return page(
        "page6", "Pictures and words",
        "Rich text, a font-size slider, pictures that slide or scroll, a turning box, a drawer and a button",
        covered_by="cover_day", background=bg("page6", "bg_meadow.png"),
        comment="The picture and text components (rich text is on the next page). The slider "
                "resizes the framed text; the button and the third picture of the slider spin the star; the "
                "drawer's buttons hide, show and spin it.",
        objects=[
            obj("words_title", "Title", 192, 36, 640, 64, "title_words.png"),
            obj("sized_text", "Text the slider sizes", 40, 112, 440, 372, "", component=(ROLLING_TEXT, plain)),
            obj("font_slider", "Font size", 40, 496, 440, 40, "", component=(FONT_SLIDER, sizes)),
            obj("spin_button", "Spin the star", 40, 560, 240, 56, "",
                behaviours=[click("FUNCTION_PLAY_ANIMATION", "words_star")],
                component=(BUTTON, tag("SourceID", "btn_spin_up.png") + tag("DownSourceID", "btn_spin_down.png"))),
            obj("words_star", "Star", 320, 548, 80, 80, "star.png", animations=[spin]),
            obj("picture_slider", "Seasons", 520, 112, 300, 300, "",
                behaviours=[item_event(ITEM_CHANGED, 2, "FUNCTION_PLAY_ANIMATION", "words_star")],
                component=template(SLIDER_MODULE, slides)),
            obj("picture_column", "Shapes", 848, 112, 140, 300, "", component=template(COLUMN_MODULE, column)),
            obj("turning_box", "Turning box", 540, 430, 240, 240, "", component=template(TURNING_MODULE, turning)),
            obj("drawer", "Drawer", 864, 430, 160, 270, "",
                behaviours=[behaviour(ITEM_CLICK, "FUNCTION_HIDE", "words_star", 0),
                            behaviour(ITEM_CLICK, "FUNCTION_SHOW", "words_star", 1),
                            behaviour(ITEM_CLICK, "FUNCTION_PLAY_ANIMATION", "words_star", 2)],
                component=template(DRAWER_MODULE, drawer)),
            obj("words_hint", "Hint", 162, 680, 700, 36, "hint_words.png"),
        ])


def pages():
    out = []
    out.append(page(
        "launch", "Welcome", "The splash page shown while the book opens", snap=False,
        comment="Shown first, for StartPageTime seconds plus its own playing time.",
        background=bg("launch", "bg_day.png"),
        objects=[
            obj("launch_title", "Title", 192, 300, 640, 90, "title_cover.png", play=True,
                animations=[anim("ANIMATION_FADEIN", 800, ease="AnimationEaseType_EaseOutQuad")]),
            obj("launch_star", "Star", 472, 430, 80, 80, "star.png", play=True,
                animations=[anim("ANIMATION_SPIN", 1000, extra=tag("CustomProperties", 360))]),
        ]))
    out.append(page(
        "page1", "Cover", "The cover of the sample book: a sun over the hills",
        effect=("transitionFade", "left", 500),
        background=bg("page1", "bg_day.png"),
        objects=[
            obj("cover_picture", "Cover picture", 262, 90, 500, 375, "cover.png",
                behaviours=[click("FUNCTION_GOTO_PAGE", value="page2")]),
            obj("cover_title", "Title", 192, 478, 640, 90, "title_cover.png", play=True,
                animations=[anim("ANIMATION_FADEIN", 1000)]),
            obj("cover_hint", "Hint", 192, 572, 640, 40, "hint_cover.png"),
            obj("to_night", "To the night sky", 100, 650, 260, 56, "btn_night.png",
                behaviours=[click("FUNCTION_GOTO_PAGE", value="night1")]),
            obj("read_by_itself", "Read it by itself", 664, 650, 260, 56, "btn_autoplay.png",
                # Auto-play takes effect from the next page a page begins, so
                # the button also goes on to it.
                behaviours=[click("FUNCTION_AUTO_PLAY_BOOK"), click("FUNCTION_GOTO_PAGE", value="page2")]),
        ]))
    out.append(page(
        "page2", "In the garden", "Two leaves and a star; a ladybird and a snail live below this page",
        covered_by="cover_day", sub_pages=("page2_1", "page2_2"),
        comment="Has two sub-pages below it (swipe up). Tap the left leaf to show the star.",
        background=bg("page2", "bg_day.png"),
        objects=[
            obj("garden_title", "Title", 252, 40, 520, 70, "title_garden.png"),
            obj("leaf_left", "Leaf", 160, 300, 288, 288, "leaf.png", rotation=-20, alpha=0.9,
                behaviours=[click("FUNCTION_SHOW", "star")]),
            obj("leaf_right", "Leaf", 576, 280, 288, 288, "leaf.png", rotation=25,
                behaviours=[click("FUNCTION_HIDE", "star")]),
            obj("star", "Star", 448, 130, 128, 128, "star.png", hidden=True,
                behaviours=[click("FUNCTION_GOTO_PAGE", value="page3")]),
            obj("swipe_up", "Hint", 302, 660, 420, 70, "hint_swipe_up.png"),
        ]))
    out.append(page(
        "page2_1", "Under the leaves", "A ladybird: the first sub-page below \"In the garden\"",
        covered_by="cover_day", effect=("transitionPush", "up", 400),
        background=bg("page2_1", "bg_meadow.png"),
        objects=[
            obj("ladybird", "Ladybird", 392, 110, 240, 200, "ladybird.png", play=True,
                animations=[anim("ANIMATION_SEESAW", 1000, repeat=2)]),
            obj("note_leaves", "Note", 212, 380, 600, 170, "note_leaves.png"),
        ]))
    out.append(page(
        "page2_2", "The snail", "A snail: the second sub-page below \"In the garden\"",
        covered_by="cover_day", effect=("transitionPush", "up", 400),
        background=bg("page2_2", "bg_meadow.png"),
        objects=[
            obj("snail", "Snail", 362, 150, 300, 200, "snail.png", play=True,
                animations=[anim("MOVE_LEFT", 2000, extra=tag("CustomProperties", 120)),
                            anim("MOVE_RIGHT", 2000, extra=tag("CustomProperties", 120))]),
            obj("note_snail", "Note", 212, 420, 600, 130, "note_snail.png"),
        ]))

    # Every animation class at least once, most with their reversed names too.
    unkept = tag("IsKeep", "false")
    cards = [
        ("card_fade", "tile_fade.png", [anim("ANIMATION_FADEIN", 800), anim("ANIMATION_FADEOUT", 600, delay=0.5),
                                         anim("ANIMATION_FADEIN", 600)]),
        ("card_zoom", "tile_zoom.png", [anim("ANIMATION_ZOOMOUT", 800), anim("ANIMATION_ZOOMIN", 600, delay=0.5),
                                         anim("ANIMATION_ZOOMOUT", 600)]),
        # The stretches put the card back as it was when they end (IsKeep false).
        ("card_scale_h", "tile_scale_h.png", [anim("SCALE_HORZ", 1000, extra=tag("CustomProperties", 1.4) + unkept)]),
        ("card_scale_v", "tile_scale_v.png", [anim("SCALE_VERT", 1000, extra=tag("CustomProperties", "Min") + unkept)]),
        ("card_scale_all", "tile_scale_all.png", [anim("SCALE_ALL", 1200, extra=tag("CustomProperties", "MinMax") + unkept,
                                                       ease="AnimationEaseType_EaseOutQuad")]),
        ("card_rotate", "tile_rotate.png", [anim("ANIMATION_ROTATEIN", 900), anim("ANIMATION_ROTATEOUT", 700),
                                             anim("ANIMATION_ROTATEIN", 700)]),
        ("card_turn", "tile_turn.png", [anim("ANIMATION_TURNIN", 900), anim("ANIMATION_TURNOUT", 700),
                                         anim("ANIMATION_TURNIN", 700)]),
        ("card_spin", "tile_spin.png", [anim("ANIMATION_SPIN", 1500, extra=tag("CustomProperties", 360))]),
        ("card_seesaw", "tile_seesaw.png", [anim("ANIMATION_SEESAW", 1000, repeat=2)]),
        ("card_move_x", "tile_move_x.png", [anim("MOVE_LEFT", 700, extra=tag("CustomProperties", 60)),
                                             anim("MOVE_RIGHT", 700, extra=tag("CustomProperties", 60))]),
        ("card_move_y", "tile_move_y.png", [anim("MOVE_DOWN", 700, extra=tag("CustomProperties", 40)),
                                             anim("MOVE_UP", 700, extra=tag("CustomProperties", 40))]),
    ]
    objects = [obj("moving_title", "Title", 192, 36, 640, 64, "title_moving.png")]
    for k, (oid, src, anims) in enumerate(cards):
        col, row = k % 4, k // 4
        objects.append(obj(oid, oid, 56 + col * 236, 140 + row * 170, 200, 110, src, play=True,
                           behaviours=[replay(oid)], animations=anims))
    objects.append(obj("tiles_hint", "Hint", 162, 680, 700, 36, "hint_tiles.png"))
    out.append(page(
        "page3", "Pictures that move", "Cards that fade, zoom, stretch, rotate, turn, spin, rock and move",
        covered_by="cover_day", load_snap=False, background=bg("page3", "bg_meadow.png"), objects=objects,
        comment="Every card plays when the page begins; tap one to play it again."))

    float_extra = tag("CustomProperties", 80)
    group_cards = [
        ("float_r", "tile_float_r.png", 60, 130, [anim("FLOATIN_RIGHT", 700, extra=float_extra),
                                                 anim("FLOATOUT_RIGHT", 500, delay=0.4, extra=float_extra),
                                                 anim("FLOATIN_RIGHT", 500, extra=float_extra)]),
        ("float_l", "tile_float_l.png", 296, 130, [anim("FLOATIN_LEFT", 700, extra=float_extra),
                                                  anim("FLOATOUT_LEFT", 500, delay=0.4, extra=float_extra),
                                                  anim("FLOATIN_LEFT", 500, extra=float_extra)]),
        ("float_d", "tile_float_d.png", 532, 130, [anim("FLOATIN_DOWN", 700, extra=float_extra),
                                                  anim("FLOATOUT_DOWN", 500, delay=0.4, extra=float_extra),
                                                  anim("FLOATIN_DOWN", 500, extra=float_extra)]),
        ("float_u", "tile_float_u.png", 768, 130, [anim("FLOATIN_UP", 700, extra=float_extra),
                                                  anim("FLOATOUT_UP", 500, delay=0.4, extra=float_extra),
                                                  anim("FLOATIN_UP", 500, extra=float_extra)]),
        ("keys", "tile_keys.png", 160, 320, [anim("ANIMATION_SENIOR", 2000, extra=keys_extra())]),
        ("path", "tile_path.png", 720, 320, [anim(None, 2000, extra=path_extra(), class_name=PATH_CLASS)]),
        ("wipe_l", "tile_wipe_l.png", 60, 520, [anim("WIPEOUT_LEFT", 800, extra=tag("AnimationEnterOrQuit", "IN_FLAG"))]),
        ("wipe_r", "tile_wipe_r.png", 296, 520, [anim("WIPEOUT_RIGHT", 800, extra=tag("AnimationEnterOrQuit", "IN_FLAG"))]),
        ("wipe_u", "tile_wipe_u.png", 532, 520, [anim("WIPEOUT_UP", 800, extra=tag("AnimationEnterOrQuit", "IN_FLAG"))]),
        ("wipe_d", "tile_wipe_d.png", 768, 520, [anim("WIPEOUT_DOWN", 800, extra=tag("AnimationEnterOrQuit", "OUT_FLAG")),
                                                 anim("WIPEOUT_DOWN", 800, extra=tag("AnimationEnterOrQuit", "IN_FLAG"))]),
    ]
    objects = [obj("groups_title", "Title", 192, 36, 640, 64, "title_groups.png")]
    for oid, src, x, y, anims in group_cards:
        objects.append(obj(oid, oid, x, y, 200, 110, src, play=True, animations=anims))
    objects.append(obj("groups_hint", "Hint", 162, 680, 700, 36, "hint_groups.png"))
    objects.append(obj("stop_reading", "Stop reading by itself", 382, 420, 260, 56, "btn_stop_autoplay.png",
                       behaviours=[click("FUNCTION_DISABLE_AUTO_PLAY_BOOK")]))
    out.append(page(
        "page4", "One group after another", "Cards that float in, follow key frames or a path, and wipe, in three groups",
        covered_by="cover_day", load_snap=False, group_play=True,
        groups=(("float_r", "float_l", "float_d", "float_u"), ("keys", "path"), ("wipe_l", "wipe_r", "wipe_u", "wipe_d")),
        delays=(300, 500, 500),
        background=bg("page4", "bg_meadow.png"), objects=objects,
        comment="Plays by groups: floats, then key frames and path, then wipes. A tap starts the next group."))

    def bound(sx, sy, sw, sh, sa, inner=False):
        data = ("<IsUseSlide>true</IsUseSlide>" + tag("SlideBindingX", sx) + tag("SlideBindingY", sy) +
                tag("SlideBindingWidth", sw) + tag("SlideBindingHeight", sh) + tag("SlideBindingAlpha", sa))
        if inner:
            data += "<IsPageInnerSlide>true</IsPageInnerSlide>"
        return data

    out.append(page(
        "page5", "Things that follow the turn", "A balloon, a kite and clouds that move with the page as it turns",
        covered_by="cover_day", load_snap=False, background=bg("page5", "bg_day.png"),
        comment="Slide bindings: the bound objects travel between their place and their slide place while "
                "the page is dragged.",
        objects=[
            obj("follow_title", "Title", 132, 36, 760, 64, "title_follow.png"),
            obj("balloon", "Balloon", 200, 200, 160, 240, "balloon.png", data=bound(700, 420, 80, 120, 0.2)),
            obj("kite", "Kite", 620, 150, 200, 260, "kite.png", data=bound(420, 40, 100, 130, 0.4)),
            obj("cloud", "Cloud", 380, 120, 260, 150, "cloud.png", data=bound(380, 320, 260, 150, 0)),
            obj("cloud_still", "Cloud", 60, 470, 160, 90, "cloud_small.png", data=bound(0, 0, 0, 0, 0, inner=True)),
            obj("follow_hint", "Hint", 132, 664, 760, 36, "hint_follow.png"),
        ]))

    out.append(words_page())
    out.append(rich_text_page())
    out.append(exercise_page())

    out.append(page(
        "night1", "Night falls", "The moon, an owl and a comet over the dark hills",
        covered_by="cover_night", effect=("transitionFade", "left", 600),
        background=bg("night1", "bg_night.png"),
        comment="First page of the second section. The moon shows the owl; the owl hides itself.",
        objects=[
            obj("night_title", "Title", 252, 40, 520, 70, "title_night.png", play=True,
                animations=[anim("FLOATIN_DOWN", 900, extra=tag("CustomProperties", 60))]),
            obj("moon", "Moon", 700, 120, 220, 220, "moon.png",
                behaviours=[click("FUNCTION_SHOW", "owl")]),
            obj("owl", "Owl", 160, 330, 200, 220, "owl.png", hidden=True,
                behaviours=[click("FUNCTION_HIDE", "owl")]),
            obj("twinkle_a", "Star", 120, 150, 48, 48, "star_small.png", play=True, repeat=3,
                animations=[anim("ANIMATION_FADEOUT", 700), anim("ANIMATION_FADEIN", 700)]),
            obj("twinkle_b", "Star", 560, 90, 48, 48, "star_small.png", play=True, repeat=3,
                animations=[anim("ANIMATION_FADEOUT", 900, delay=0.3), anim("ANIMATION_FADEIN", 900)]),
            obj("comet", "Comet", 60, 230, 260, 80, "comet.png", hidden=True,
                animations=[anim("MOVE_LEFT", 1600, extra=tag("CustomProperties", -600)),
                            anim("ANIMATION_FADEOUT", 300)]),
            obj("send_comet", "Send a comet", 402, 560, 220, 56, "btn_comet.png",
                behaviours=[click("FUNCTION_SHOW", "comet"), click("FUNCTION_PLAY_ANIMATION", "comet")]),
            obj("hint_night", "Hint", 162, 630, 700, 36, "hint_night.png"),
            obj("to_garden", "Back to the garden", 40, 690, 280, 56, "btn_garden.png",
                behaviours=[click("FUNCTION_GOTO_PAGE", value="page1")]),
        ]))
    out.append(page(
        "night2", "Planets", "A ringed planet, a blue one and a red one; this page has an upright twin",
        covered_by="cover_night", link="night2_port", background=bg("night2", "bg_night.png"),
        comment="Has a portrait twin (night2_port) named by LinkPageID.",
        objects=[
            obj("planets_title", "Title", 252, 40, 520, 70, "title_planets.png"),
            obj("ringed", "Ringed planet", 352, 220, 320, 200, "planet_ring.png", play=True,
                animations=[anim("ANIMATION_SEESAW", 1500, repeat=2)]),
            obj("blue", "Blue planet", 120, 420, 192, 120, "planet_blue.png", play=True,
                animations=[anim("FLOATIN_LEFT", 1000, extra=tag("CustomProperties", 120))]),
            obj("red", "Red planet", 760, 160, 144, 90, "planet_red.png", play=True,
                animations=[anim("FLOATIN_RIGHT", 1000, extra=tag("CustomProperties", 120))]),
            obj("hint_planets", "Hint", 162, 630, 700, 36, "hint_planets.png"),
        ]))
    out.append(page(
        "night2_port", "Planets, upright", "The upright twin of the planets page",
        portrait=True, covered_by="cover_night", link="night2", background=bg("night2_port", "bg_night_port.png", 768, 1024),
        comment="The portrait twin of night2; it is in no section.",
        objects=[
            obj("planets_title_port", "Title", 84, 60, 600, 70, "title_planets_port.png"),
            obj("ringed_port", "Ringed planet", 224, 220, 320, 200, "planet_ring.png"),
            obj("blue_port", "Blue planet", 288, 500, 192, 120, "planet_blue.png"),
            obj("red_port", "Red planet", 312, 700, 144, 90, "planet_red.png"),
        ]))
    out.append(page(
        "night3", "The end", "The last page of the night; the star takes you back to the cover, the buttons on to "
        "the galleries and to sounds and films",
        covered_by="cover_night", background=bg("night3", "bg_night.png"),
        objects=[
            obj("end_title", "The end", 252, 120, 520, 80, "title_end.png", play=True,
                animations=[anim("ANIMATION_ZOOMOUT", 900)]),
            obj("end_star", "Star", 448, 300, 128, 128, "star.png", play=True,
                behaviours=[click("FUNCTION_GOTO_PAGE", value="page1")],
                animations=[anim("ANIMATION_SPIN", 2000, extra=tag("CustomProperties", 720))]),
            obj("end_hint", "Hint", 162, 470, 700, 36, "hint_end.png"),
            obj("to_galleries", "On to the galleries", 372, 560, 280, 56, "btn_galleries.png",
                behaviours=[click("FUNCTION_GOTO_PAGE", value="gallery1")]),
            obj("to_media", "Sounds and films", 372, 636, 280, 56, "btn_media.png",
                behaviours=[click("FUNCTION_GOTO_PAGE", value="media")]),
        ]))
    # Cover pages: no background, a ribbon in the lower left corner (away
    # from the panel's buttons and the page's own objects).
    out.append(page(
        "cover_day", "Garden ribbon", "The ribbon laid over the garden pages", snap=False,
        comment="A cover page: laid over every page that names it in BeCoveredPageID.",
        objects=[obj("ribbon_day", "Ribbon", 0, 716, 320, 48, "ribbon_day.png")]))
    out.append(page(
        "cover_night", "Night ribbon", "The ribbon laid over the night pages", snap=False,
        comment="A cover page: laid over every page that names it in BeCoveredPageID.",
        objects=[obj("ribbon_night", "Ribbon", 704, 716, 320, 48, "ribbon_night.png",
                     animations=[anim("FLOATIN_RIGHT", 800, extra=tag("CustomProperties", 100))], play=True)]))
    return out


# The photos of the gallery: title, description and whether a double tap
# zooms it from the centre; each has its own sound photo_<k>.wav.
PHOTOS = [("Lake at dawn", "Mist over the water before sunrise", "false"),
          ("Green valley", "Meadows between two rows of hills", "false"),
          ("Red rocks", "Warm stone in the afternoon light", "true"),
          ("Snow peaks", "The first snow on the high ridges", "false")]


def gallery_pages():
    """The galleries, slideshows and scrolling strips, four pages of the
    third section."""
    photos = "".join(
        "<Source>" + tag("ID", "photo_%d.png" % (k + 1)) + tag("SourceW", 640) + tag("SourceH", 480) +
        tag("RectX", 0) + tag("RectY", 0) + tag("RectW", 640) + tag("RectH", 480) + tag("Title", title) +
        tag("Dec", dec) + tag("IsCenterZoom", zoom) + tag("AudioSourceID", "photo_%d.wav" % (k + 1)) + "</Source>"
        for k, (title, dec, zoom) in enumerate(PHOTOS))
    gallery = tag("IsShowControllerPoint", "true") + "<Sources>" + photos + "</Sources>"
    cells = tag("ItemWidth", 150) + tag("ItemHeight", 110) + "<Data>" + "".join(
        "<renderer>" + tag("mouseUpSourceID", "cell_%d.png" % k) + tag("mouseDownSourceID", "cell_%d_down.png" % k) +
        "</renderer>" for k in range(1, 9)) + "</Data>"
    carousel = "".join(tag("sourceID", "carousel_%d.png" % k) for k in range(1, 7)) + tag("TimerDelay", 0)
    panorama = tag("sourceID", "pano_hilltop.png")
    shows = [("rippleEffect", "right"), ("cubeEffect", "left"), ("pageCurl", "up"), ("transitionFade", "right")]
    slideshow = (tag("SwitchType", "both") + tag("IsLoop", "true") + tag("IsEndToStart", "true") + "<Images>" +
                 "".join("<Image>" + tag("AniType", kind) + tag("AniProperty", way) + tag("Delay", 2000) +
                         tag("Duration", 1500) + tag("SourceID", "lantern_%d.png" % (k + 1)) + "</Image>"
                         for k, (kind, way) in enumerate(shows)) + "</Images>")
    slices = "".join(tag("sourceID", "slice_%d.png" % k) for k in range(1, 4))
    strip = "".join(tag("sourceID", "strip_%d.png" % k) for k in range(1, 7)) + tag("TimerDelay", 20)
    catalogue = "".join(
        "<%s>" % column + "".join("<Render>" + tag("SourceID", "catalogue_%s%d.png" % (side, k)) +
                                  tag("SourceIndex", index * 5 + k - 1) + "</Render>" for k in range(1, 6)) +
        "</%s>" % column
        for index, (column, side) in enumerate([("LeftRender", "l"), ("MiddleRender", "m"), ("RightRender", "r")]))
    scroll = "".join(tag("sourceID", "scroll_%d.png" % k) for k in range(1, 5))
    select = "<RenderImages>" + "".join(
        "<Images>" + tag("ID", "select_%d" % k) + tag("ItemWidth", 300) + tag("ItemHeight", 56) +
        tag("SourceID", "select_%d.png" % k) + tag("SelectedSourceID", "select_%d_on.png" % k) + "</Images>"
        for k in range(1, 5)) + "</RenderImages>"
    star = anim("ANIMATION_SPIN", 1000, extra=tag("CustomProperties", 360))
    return [
        page("gallery1", "Photo gallery", "Photos to open full screen, each with its sound, and a strip of cells",
             background=bg("gallery1", "bg_meadow.png"),
             comment="The photo gallery: a tap lifts it to full screen, where each photo plays its own sound; "
                     "the third photo zooms from its centre. Below it a strip of cells, each pressed darker.",
             objects=[
                 obj("gallery_title", "Title", 192, 20, 640, 64, "title_gallery.png"),
                 obj("gallery", "Photos", 192, 92, 640, 510, "", component=template(GALLERY_MODULE, gallery)),
                 obj("cells", "Cells", 40, 624, 944, 120, "", component=template(GRID_MODULE, cells)),
             ]),
        page("gallery2", "Carousel and panorama", "Pictures around a ring, and a view all the way round",
             background=bg("gallery2", "bg_meadow.png"),
             comment="The carousel spins by a drag; the panorama turns by a drag without turning the page.",
             objects=[
                 obj("carousel_title", "Title", 192, 20, 640, 64, "title_carousel.png"),
                 obj("carousel", "Carousel", 40, 200, 460, 300, "", component=template(CAROUSEL_MODULE, carousel)),
                 obj("panorama", "Panorama", 540, 100, 444, 560, "", component=template(PANORAMA_MODULE, panorama)),
                 obj("hint_panorama", "Hint", 530, 672, 464, 36, "hint_panorama.png"),
             ]),
        page("gallery3", "Slideshow and strips", "A slideshow, pictures split in two columns and a moving strip",
             background=bg("gallery3", "bg_meadow.png"),
             comment="The slideshow starts with the page and loops: a ripple, a cube, a page curl and a fade, "
                     "two seconds apart. The split columns slide the halves of a picture apart; the strip "
                     "moves by itself.",
             objects=[
                 obj("slideshow_title", "Title", 192, 20, 640, 64, "title_slideshow.png"),
                 obj("slideshow", "Slideshow", 40, 110, 480, 320, "", play=True,
                     component=(SLIDESHOW, slideshow)),
                 obj("slices", "Split columns", 584, 110, 400, 300, "", component=template(SLICE_MODULE, slices)),
                 obj("strip", "Strip", 40, 500, 944, 140, "", component=template(STRIP_MODULE, strip)),
             ]),
        page("gallery4", "Columns and lists", "Three columns that scroll together, a column that starts things "
             "and a list to choose from",
             background=bg("gallery4", "bg_meadow.png"),
             comment="Dragging one catalogue column moves the others at their own rates. Scrolling the picture "
                     "column past its third picture spins the star in; the list keeps one choice at its top.",
             objects=[
                 obj("columns_title", "Title", 192, 20, 640, 64, "title_columns.png"),
                 obj("catalogue", "Catalogue", 40, 100, 540, 640, "", component=template(CATALOGUE_MODULE, catalogue)),
                 obj("scroll_column", "Picture column", 620, 100, 300, 330, "",
                     behaviours=[item_event("BEHAVIOR_ON_TEMPLATE_SLIDER_IN", "300,700", "FUNCTION_SHOW",
                                            "column_star"),
                                 item_event("BEHAVIOR_ON_TEMPLATE_SLIDER_IN", "300,700",
                                            "FUNCTION_PLAY_ANIMATION", "column_star"),
                                 item_event("BEHAVIOR_ON_TEMPLATE_SLIDER_OUT", "300,700", "FUNCTION_HIDE",
                                            "column_star")],
                     component=template(SCROLL_COLUMN_MODULE, scroll)),
                 obj("column_star", "Star", 930, 230, 80, 80, "star.png", hidden=True, animations=[star]),
                 obj("hint_columns", "Hint", 620, 436, 300, 60, "hint_columns.png"),
                 obj("select_list", "Times of day", 620, 510, 300, 230, "", component=template(SELECT_MODULE, select)),
             ]),
    ]


# The quiz: topic, illustration, sound, the answers and the right one's
# position; the owl's question has a sound (hoot.wav) to play. Each
# question shows its topic as its question picture "quiz_q<n>.png", which
# make_images.py draws from this page.
QUIZ = [("Which planet wears a ring?", "planet_ring.png", None, ["The blue one", "The ringed one", "The red one"], 1),
        ("Who carries its house on its back?", "snail.png", None, ["The snail", "The ladybird", "The owl"], 0),
        ("Listen: who calls at night?", "owl.png", "hoot.wav", ["A kite", "A balloon", "An owl"], 2),
        ("How many spots does a ladybird have here?", "ladybird.png", None, ["Two", "Six", "Ten"], 1),
        ("When does the moon shine?", "moon.png", None, ["At night", "At noon", "Never"], 0)]


def quiz_and_puzzle_pages():
    """A quiz of five questions and a jigsaw puzzle, the last two pages of
    the third section."""
    questions = "".join(
        "<Question>" + tag("SourceID", "quiz_q%d.png" % number) + tag("Type", "single") + tag("Topic", topic) +
        tag("Score", 20) + tag("ImageSource", picture) +
        (tag("SoundSource", sound) if sound else "") + "<AnswerItems>" +
        "".join("<AnswerItem>" + tag("Title", a) + "</AnswerItem>" for a in answers) + "</AnswerItems>" +
        "<RightAnswers>" + tag("Index", right) + "</RightAnswers></Question>"
        for number, (topic, picture, sound, answers, right) in enumerate(QUIZ, 1))
    return [
        page("quiz", "Quiz", "Five questions about the garden and the night, with pictures and a sound",
             background=bg("quiz", "bg_meadow.png"),
             comment="A quiz: one question a page, the answer checked by the button below, the score on the "
                     "page after the last question.",
             objects=[obj("quiz_box", "Quiz", 62, 60, 900, 660, "",
                          component=template(QUIZ_MODULE, "<Questions>" + questions + "</Questions>"))]),
        page("puzzle", "Jigsaw puzzle", "A picture of the valley cut into pieces to put back together",
             comment="A jigsaw puzzle over the whole page: choose a grid, start, and drag the pieces from the "
                     "tray onto the board.",
             objects=[obj("jigsaw", "Jigsaw puzzle", 0, 0, 1024, 768, "",
                          component=template(PUZZLE_MODULE, tag("sourceID", "photo_2.png")))]),
    ]


# The HTML5 package of the media page: a folder of the publication with its
# start page and style sheet.
HTML5_FOLDER = "html5_garden"
HTML5_FILES = {
    "index.html": """<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>A garden card</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<div class="card">
  <h1>A garden card</h1>
  <p>This page is a small HTML5 package inside the publication.</p>
  <p class="count">Taps: <span id="taps">0</span></p>
</div>
<script>
  // Every tap inside the card's view counts: the listener is on the
  // document, because the body ends below its text and a tap under it
  // never reaches the body.
  var taps = 0;
  document.addEventListener("click", function () {
    taps += 1;
    document.getElementById("taps").textContent = taps;
  });
</script>
</body>
</html>
""",
    "style.css": """body { margin: 0; font-family: "DejaVu Sans", sans-serif; background: #f6f0d8; }
.card { margin: 12px; padding: 12px 18px; border-radius: 14px; background: #4f9150; color: #ffffff; }
h1 { font-size: 24px; margin: 4px 0 8px; }
p { font-size: 16px; margin: 6px 0; }
.count { font-weight: bold; color: #fff3a0; }
""",
}


def write_html5():
    folder = os.path.join(BOOK, HTML5_FOLDER)
    os.makedirs(folder, exist_ok=True)
    for name, text in HTML5_FILES.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)


def media_page():
    """Sounds and films: the tune with its control bar, the short film
    (make_film.py), the turning box as a frame sequence, the HTML5 card and
    two chimes in a group where starting one stops the other."""
    def sound(source, bar):
        return (tag("LocalSourceID", source) + tag("Delay", 0) + tag("AutoLoop", "false") +
                tag("VideoControlBarIsShow", "true" if bar else "false") + tag("IsOnlineSource", "false"))
    film = (tag("LocalSourceID", "film.mp4") + tag("Delay", 0.5) + tag("AutoLoop", "false") +
            tag("VideoControlBarIsShow", "false") + tag("IsOnlineSource", "false"))
    frames = (tag("GifDuration", 3000) + tag("IsPlayOnetime", "false") + "<GifFrames>" +
              "".join("<GifFrame>" + tag("LocalSourceID", f) + "</GifFrame>" for f in TURN_FRAMES) + "</GifFrames>")
    html5 = tag("IndexHtml", "index.html") + tag("HtmlFolder", HTML5_FOLDER)
    group = "<CaseContainers>" + tag("ID", "chime_low") + tag("ID", "chime_high") + "</CaseContainers>"
    return page(
        "media", "Sounds and films", "A sound with its bar, a film, a frame sequence, an HTML5 card and two chimes",
        background=bg("media", "bg_meadow.png"),
        comment="The film starts half a second after the page and the frame sequence with it; the tune plays "
                "from its bar; the two buttons play their chimes, and starting one stops the other.",
        objects=[
            obj("media_title", "Title", 192, 20, 640, 64, "title_media.png"),
            obj("tune_player", "Tune", 40, 110, 440, 60, "", component=(SOUND, sound("tune.wav", True))),
            obj("turning_frames", "Turning box", 40, 200, 240, 240, "", media=True, component=(FRAMES, frames)),
            obj("film", "Film", 540, 110, 440, 330, "", media=True, component=(FILM, film)),
            obj("chime_low", "Low chime", 484, 256, 44, 44, "", component=(SOUND, sound("photo_2.wav", False))),
            obj("chime_high", "High chime", 484, 336, 44, 44, "", component=(SOUND, sound("photo_4.wav", False))),
            obj("chimes", "Chimes", 0, 0, 1, 1, "", component=(MEDIA_GROUP, group)),
            obj("play_low", "Play the low chime", 276, 250, 200, 56, "btn_chime_low.png",
                behaviours=[click("FUNCTION_PLAY_VIDEO_AUDIO", "chime_low")]),
            obj("play_high", "Play the high chime", 276, 330, 200, 56, "btn_chime_high.png",
                behaviours=[click("FUNCTION_PLAY_VIDEO_AUDIO", "chime_high")]),
            obj("garden_card", "Garden card", 40, 480, 940, 240, "", component=(HTML5, html5)),
        ])


SECTIONS = [["page1", "page2", "page3", "page4", "page5", "page6", "page7", "page8"], ["night1", "night2", "night3"],
            ["gallery1", "gallery2", "gallery3", "gallery4", "quiz", "puzzle"], ["media"]]

# The basic panel's buttons, in book units. The built-in pictures are used
# (UserDefNav false); next and previous stay hidden under the slider turner
# but keep their records for other turners.
BUTTONS = [
    ("home_page_btn", 16, 16), ("open_navigate_btn", 72, 16), ("search_page_btn", 908, 16),
    ("bg_audio_btn", 964, 16), ("pre_page_btn", 16, 362), ("next_page_btn", 964, 362),
]


def book_xml(written, flip="slider_flip", nav="threed_navigation_view"):
    snaps = [(pid, title) for pid, title, snap, _ in written if snap]
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Written by samples/media/make_pages.py. -->",
           "<Book>",
           "  <BookInfo>",
           "    <PlatformType>desktop_platform</PlatformType>",
           "    <DeviceType>tablet</DeviceType>",
           "    <Name>Bookloom Sample</Name>",
           "    <BookType>interact_book_hor</BookType>",
           "    " + tag("BookNavType", nav),
           "    <BookWidth>1024</BookWidth>",
           "    <BookHeight>768</BookHeight>",
           "    <IsLoadNavigation>true</IsLoadNavigation>",
           "    <IsLoadSnap>true</IsLoadSnap>",
           "    <Buttons>"]
    for kind, x, y in BUTTONS:
        out.append("      <Button>" + tag("Type", kind) + "<X>%d</X><Y>%d</Y><Width>44</Width><Height>44</Height>"
                   % (x, y) + "<isVisible>true</isVisible><Source></Source><SelectedSource></SelectedSource>"
                   "<UserDefNav>false</UserDefNav></Button>")
    out += ["    </Buttons>",
            "    " + tag("BookFlipType", flip),
            "    <HomePageID>page1</HomePageID>",
            "    <BackgroundMusicId>tune.wav</BackgroundMusicId>",
            "    <StartPageTime>2</StartPageTime>",
            "  </BookInfo>",
            "  <Snapshots>"]
    for pid, title in snaps:
        out.append("    <Snapshot>" + tag("SnapshotId", "snap_%s.png" % pid) + tag("PageId", pid) +
                   tag("PageTitle", title) + "</Snapshot>")
    out += ["  </Snapshots>", "  <Pages>"]
    out += ["    <Page>" + tag("ID", pid) + "</Page>" for pid, _, _, _ in written]
    out += ["  </Pages>", "  <StartPageID>launch</StartPageID>", "  <Sections>"]
    for section in SECTIONS:
        out.append("    <Section><Pages>" + "".join(tag("Page", p) for p in section) + "</Pages></Section>")
    out += ["  </Sections>", "</Book>"]
    return "\n".join(out) + "\n"


# Variants of the sample book: the same pages under another turning style
# or another control panel, one book.xml each in samples/variants/<name>/.
# The build packs each with the pages of samples/book into
# resources/book-<name>. The navigation type chooses the panel: the basic
# panel for "threed_navigation_view", the slider panel (bars, page slider,
# bookmarks, catalogue, search) for "indesign_slider_view", and the magazine
# panel (pop button, bar, bookmarks, thumbnail strip) for any other.
VARIANTS = {
    "hard_flip": ("hard_flip", "threed_navigation_view"),
    "corner_flip": ("corner_flip", "threed_navigation_view"),
    "slider_panel": ("slider_flip", "indesign_slider_view"),
    "magazine": ("hard_flip", "line_navigation_view"),
}
VARIANTS_DIR = os.path.join(os.path.dirname(BOOK), "variants")


if __name__ == "__main__":
    written = pages() + gallery_pages() + quiz_and_puzzle_pages() + [media_page()]
    write_html5()
    os.makedirs(os.path.join(BOOK, "pages"), exist_ok=True)
    keep = set()
    for pid, _, _, text in written:
        keep.add(pid + ".xml")
        with open(os.path.join(BOOK, "pages", pid + ".xml"), "w", encoding="utf-8") as f:
            f.write(text)
    for name in os.listdir(os.path.join(BOOK, "pages")):
        if name.endswith(".xml") and name not in keep:
            os.remove(os.path.join(BOOK, "pages", name))
    with open(os.path.join(BOOK, "book.xml"), "w", encoding="utf-8") as f:
        f.write(book_xml(written))
    for name, (flip, nav) in VARIANTS.items():
        os.makedirs(os.path.join(VARIANTS_DIR, name), exist_ok=True)
        with open(os.path.join(VARIANTS_DIR, name, "book.xml"), "w", encoding="utf-8") as f:
            f.write(book_xml(written, flip, nav))
