# Widgets: the param model and waveform peaks are pure; the widget tests
# drive frames without a window; the gallery renders into a real one.
tavi_add_test(ui_widgets_test WINDOWS
  SOURCES param_spec_test.cpp widgets/waveform_peaks_test.cpp widgets/waveform_view_test.cpp
          widgets/curve_preview_test.cpp widgets/buttons_test.cpp widgets/panels_test.cpp widgets/param_drag_test.cpp
          popups/number_entry_popup_test.cpp widgets/text_field_test.cpp popups/popups_test.cpp popups/menus_test.cpp
          widgets/lists_test.cpp widgets/scroll_bar_test.cpp widgets/widget_gallery_test.cpp test_window.cpp
  LIBS tavi_ui)
