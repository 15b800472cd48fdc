// A libchafa.so.0 that lacks chafa_canvas_print, as another version of the library
// might: the terminal must take it as absent and call none of it, so every call
// here ends the program.
#include <cstdlib>

#define NEVER_CALLED(name) \
  extern "C" void name() { std::abort(); }
NEVER_CALLED(chafa_term_db_detect)
NEVER_CALLED(chafa_term_db_get_default)
NEVER_CALLED(chafa_term_db_get_fallback_info)
NEVER_CALLED(chafa_term_info_supplement)
NEVER_CALLED(chafa_term_info_unref)
NEVER_CALLED(chafa_term_info_have_seq)
NEVER_CALLED(chafa_canvas_unref)
NEVER_CALLED(chafa_set_n_threads)
NEVER_CALLED(chafa_canvas_config_new)
NEVER_CALLED(chafa_canvas_config_set_geometry)
NEVER_CALLED(chafa_canvas_config_set_cell_geometry)
NEVER_CALLED(chafa_canvas_config_set_canvas_mode)
NEVER_CALLED(chafa_canvas_config_set_pixel_mode)
NEVER_CALLED(chafa_symbol_map_new)
NEVER_CALLED(chafa_symbol_map_add_by_tags)
NEVER_CALLED(chafa_canvas_config_set_symbol_map)
NEVER_CALLED(chafa_canvas_new)
NEVER_CALLED(chafa_symbol_map_unref)
NEVER_CALLED(chafa_canvas_config_unref)
NEVER_CALLED(chafa_canvas_draw_all_pixels)
NEVER_CALLED(g_string_free)
