#pragma once

#include <QObject>

// The native windows' tests, one source per class: skins, skin buttons, the karaoke
// renderer, the desktop lyrics window and the player bridge object driven from a page.
class WindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  // test_skin_manager.cpp
  void builtInSkinColors_data();
  void builtInSkinColors();
  void colorTextAndTokens();
  void rejectedSwitches();
  void brokenSkinKeepsColors();
  void localSkinsAndPaths();

  // test_skin_buttons.cpp
  void coloredButtonRecolorsOnce();
  void skinSwitchRepaintsButton();
  void missingSpriteDoesNotCrash();

  // test_lrc_compound_frame.cpp
  void sungPartInPlayedColor_data();
  void sungPartInPlayedColor();
  void twoLinesAlternateRows();
  void offsetMovesHighlightAndLineTogether();
  void zeroSpansAndEmptyLyrics();
  void fontFitsHeightWithinLimits();
  void scrollingLongLine();
  void lyricPictureForThePage();
  void chineseLyricsAreDrawn();
  void sloganAndUntimedNotice();

  // test_desktop_lyrics.cpp
  void lyricsWindowTypeAndStacking();
  void savedPositionOffScreenFallsBack();

  // test_playlist_model.cpp
  void playlistRows();
  void playlistPaintsAndReports();

  // test_volume_window.cpp
  void volumePopupPlacesAndSlides();

  // test_mini_player.cpp
  void miniPlayerWindowAndButtons();

  // test_player.cpp
  void pageDrivesLyricsWindow();
  void addListElementParsesSongs();
  void pageSwitchesToMiniPlayer();

  // Tests that move the pointer (the whole program runs on a display of its own).
  void pointer();

 private:
  void iconButtonCropsAndHover();
  void hoverShowsToolbarAndButtonsReachHub();
  void lockedClicksFallThrough();
  void wheelAndDrag();
  void miniPlayerPointer();
};
