"""A rig script: the heater's setpoint and relay, and a lamp that follows the door switch."""
import k40x


def run(base: int = 0x2C0) -> None:
    card = k40x.Card("K408", base)
    card.set_volts(3, 2.5, "-5..5")    # heater setpoint on channel 3
    card.set_output(0, True)           # heater relay on output 0
    card.set_output(1, card.input(5))  # door lamp on output 1, door switch on input 5


if __name__ == "__main__":
    run()
