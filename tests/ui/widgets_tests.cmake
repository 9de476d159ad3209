# Widgets: the param model and waveform peaks are pure; the widget tests
# drive frames without a window; the gallery renders into a real one.
tavi_add_test(ui_widgets_test WINDOWS
  SOURCES param_spec_test.cpp waveform_peaks_test.cpp waveform_view_test.cpp curve_preview_test.cpp buttons_test.cpp
          panels_test.cpp param_drag_test.cpp number_entry_test.cpp text_field_test.cpp popups_test.cpp
          menus_test.cpp lists_test.cpp scroll_bar_test.cpp widget_gallery_test.cpp test_window.cpp
  LIBS tavi_ui)
