# Live control: the holders of the patch interaction page (channel sliders, colour wheel, pan
# and tilt pad) that write the manual layer of the DMX output, the two keypad consoles with
# their command languages that send a node's universe whole, channel stepping and the colour
# wheel's maths.
kl_add_module(live_control
  SOURCES
    Controllers/LiveControl/channel_stepping.h
    Controllers/LiveControl/channel_stepping.cpp
    Controllers/LiveControl/colour_wheel_maths.h
    Controllers/LiveControl/colour_wheel_maths.cpp
    Controllers/LiveControl/pan_tilt_maths.h
    Controllers/LiveControl/pan_tilt_maths.cpp
    Controllers/LiveControl/console_packet.h
    Controllers/LiveControl/console_packet.cpp
    Controllers/LiveControl/new_miniconsole.h
    Controllers/LiveControl/new_miniconsole.cpp
    Controllers/LiveControl/old_miniconsole.h
    Controllers/LiveControl/old_miniconsole.cpp
    Controllers/LiveControl/fader_rows_model.h
    Controllers/LiveControl/fader_rows_model.cpp
    Controllers/LiveControl/channel_fader_rows.h
    Controllers/LiveControl/channel_fader_rows.cpp
    Controllers/LiveControl/live_fixture_control.h
    Controllers/LiveControl/live_fixture_control.cpp
    Controllers/LiveControl/console_rules.h
    Controllers/LiveControl/console_rules.cpp
    Controllers/LiveControl/console_holders.h
    Controllers/LiveControl/console_holders.cpp
    Controllers/LiveControl/console_recording.h
    Controllers/LiveControl/console_recording.cpp
  DEPS kl_network kl_artnet kl_model_show kl_model kl_shell_state kl_core Qt6::Gui
)
