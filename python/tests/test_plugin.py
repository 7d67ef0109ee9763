"""The sim_card fixture as a user meets it: their own test files, in a pytest child process."""

from __future__ import annotations

import pytest

RIG = """
    import k40x

    def run(base=0x2C0):
        card = k40x.Card("K408", base)
        card.set_volts(3, 2.5, "-5..5")
        card.set_output(0, True)
        if card.input(5):
            card.set_output(1, True)

    if __name__ == "__main__":
        run()
"""


def outcome(result) -> str:
    return result.stdout.strip().splitlines()[-1] if result.stdout.strip() else result.stderr


def test_user_tests_see_what_their_script_wrote(run_pytest):
    result = run_pytest({"rig.py": RIG, "test_rig.py": """
        import subprocess, sys
        import rig

        def test_door_open(sim_card):
            rig.run()
            card = sim_card.card("K408", 0x2C0)
            assert (card.code(3), card.outputs) == (3071, 0x0001)

        def test_door_closed(sim_card):
            sim_card.card("K408", 0x2C0).set_input(5, True)
            rig.run()
            assert sim_card.card("K408", 0x2C0).outputs == 0x0003

        def test_script_run_as_a_program_drives_the_same_card(sim_card):
            subprocess.run([sys.executable, "rig.py"], check=True)
            assert sim_card.card("K408", 0x2C0).code(3) == 3071

        def test_each_test_starts_on_a_fresh_card(sim_card):
            assert sim_card.access_count == 0 and sim_card.trace() == []
            assert sim_card.card("K408", 0x2C0).codes == [0] * 8
    """})
    assert result.returncode == 0, result.stdout + result.stderr
    assert "4 passed" in outcome(result)
    assert "k40x: every card of this process is the simulated card" in result.stdout


def test_a_wrong_expectation_fails(run_pytest):
    result = run_pytest({"rig.py": RIG, "test_rig.py": """
        import rig

        def test_expects_another_code(sim_card):
            rig.run()
            assert sim_card.card("K408", 0x2C0).code(3) == 3072
    """})
    assert result.returncode == 1
    assert "assert 3071 == 3072" in result.stdout


def test_each_process_gets_its_own_card_not_an_inherited_one(run_pytest, tmp_path):
    # Parallel workers inherit the PORTIO_SIM of the process that started them.
    inherited = tmp_path / "inherited.portsim"
    result = run_pytest({"test_own.py": f"""
        import os
        import k40x

        def test_own_file(sim_card):
            assert os.environ["PORTIO_SIM"] == sim_card.path != {str(inherited)!r}
            k40x.Card("K406", 0x300).write_outputs(0xFFFF)
            assert sim_card.access_count == 2
    """}, PORTIO_SIM=str(inherited))
    assert result.returncode == 0, result.stdout + result.stderr
    assert not inherited.exists()


def test_refuses_a_library_loaded_before_the_plugin(run_pytest):
    result = run_pytest({"early.py": """
        import k40x
        k40x.LegacyCard(0x2C0)
    """, "test_nothing.py": "def test_nothing(sim_card): pass"},
        "-p", "early", "-p", "k40x.pytest_plugin")
    assert result.returncode == 4, result.stdout + result.stderr
    assert "libK408.so.1 was loaded in this process before the plugin" in result.stderr


def test_refuses_a_card_after_portio_sim_changed(run_pytest, tmp_path):
    result = run_pytest({"test_switch.py": f"""
        import os

        def test_switch():
            os.environ["PORTIO_SIM"] = {str(tmp_path / "other.portsim")!r}

        def test_card(sim_card):
            pass
    """})
    assert result.returncode == 1
    assert "PORTIO_SIM was changed" in result.stdout


@pytest.mark.parametrize("args", [(), ("--version",), ("--collect-only",)])
def test_leaves_no_card_file_behind(run_pytest, tmp_path, args):
    temporary = tmp_path / "tmp"
    temporary.mkdir()
    result = run_pytest({"test_card.py": """
        import k40x

        def test_card(sim_card):
            k40x.Card("K406", 0x300).set_code(0, 1)
    """}, *args, TMPDIR=str(temporary))
    assert result.returncode == 0, result.stdout + result.stderr
    assert list(temporary.glob("k40x-pytest-*")) == []


def test_parallel_workers_each_drive_their_own_card(run_pytest, tmp_path):
    pytest.importorskip("xdist")
    seen = tmp_path / "seen"
    seen.mkdir()
    # Every test writes its own code to the same channel and finds only it.
    result = run_pytest({"test_parallel.py": f"""
        import os, pathlib
        import pytest
        import k40x

        @pytest.mark.parametrize("code", range(1, 9))
        def test_own_card(sim_card, code):
            k40x.Card("K408", 0x2C0).set_code(0, code)
            assert sim_card.card("K408", 0x2C0).code(0) == code
            assert sim_card.access_count == 2
            worker = os.environ["PYTEST_XDIST_WORKER"]
            pathlib.Path({str(seen)!r}, worker).write_text(sim_card.path)
    """}, "-p", "xdist.plugin", "-p", "k40x.pytest_plugin", "-n", "2")
    assert result.returncode == 0, result.stdout + result.stderr
    assert "8 passed" in outcome(result)
    files = {path.read_text() for path in seen.iterdir()}
    assert len(files) == 2


# A suite for a real rig must drive the real card: the plugin redirects the
# process only when a selected test takes sim_card, or when asked for.
SEES = """
    import os, pathlib

    def test_{name}({fixture}):
        pathlib.Path("seen-{name}").write_text(os.environ.get("PORTIO_SIM", "unset"))
"""


@pytest.mark.parametrize("tests, args, inherited, redirected", [
    ({"rig": ""}, (), None, False),
    ({"rig": ""}, (), "user.portsim", False),
    ({"rig": "", "sim": "sim_card"}, ("-k", "rig"), None, False),  # the sim_card test deselected
    ({"rig": "", "sim": "sim_card"}, (), None, True),
    ({"rig": "", "sim": "sim_card"}, (), "user.portsim", True),
    ({"rig": ""}, ("--k40x-sim",), "user.portsim", True),
    ({"rig": "", "ini": ""}, (), None, True),  # k40x_sim = true in pytest.ini
])
def test_only_a_session_using_the_simulated_card_is_redirected(run_pytest, tmp_path, tests, args,
                                                                 inherited, redirected):
    files = {f"test_{name}.py": SEES.format(name=name, fixture=fixture)
             for name, fixture in tests.items()}
    if "ini" in tests:
        files["pytest.ini"] = "[pytest]\nk40x_sim = true\n"
    result = run_pytest(files, *args, PORTIO_SIM=inherited and str(tmp_path / inherited))
    assert result.returncode == 0, result.stdout + result.stderr
    seen = {path.name[len("seen-"):]: path.read_text() for path in tmp_path.glob("seen-*")}
    assert set(seen) == set(tests) - ({"sim"} if "-k" in args else set())
    untouched = str(tmp_path / inherited) if inherited else "unset"
    for value in seen.values():
        # Every test of a redirected session is on the simulated card, not only those taking it.
        assert (value != untouched and "k40x-pytest-" in value) if redirected else value == untouched
    said = ("in the tests without sim_card too" if redirected
            else "no selected test takes sim_card: PORTIO_SIM and the cards are left as they are")
    assert said in result.stdout


CARD_AT_IMPORT = """
    import k40x
    CARD = k40x.Card("K406", 0x300)
"""


@pytest.mark.parametrize("args, status, says", [
    ((), 4, "libK406.so.2 was loaded in this process before the plugin could point PORTIO_SIM "
            "at a simulated card, so it may already use real ports or another file; open no card "
            "while modules are imported (do it in tests or fixtures), or pass --k40x-sim"),
    (("--k40x-sim",), 0, "1 passed"),
])
def test_a_card_opened_at_import_fails_loudly_unless_simulated_from_the_start(run_pytest, args,
                                                                           status, says):
    result = run_pytest({"conftest.py": CARD_AT_IMPORT, "test_card.py": """
        from conftest import CARD

        def test_card(sim_card):
            CARD.set_code(0, 1)
            assert sim_card.card("K406", 0x300).code(0) == 1
    """}, *args)
    assert result.returncode == status, result.stdout + result.stderr
    assert says in (result.stderr if status else outcome(result))


def test_sim_card_taken_only_at_run_time_is_refused(run_pytest):
    result = run_pytest({"test_late.py": """
        def test_late(request):
            request.getfixturevalue("sim_card")
    """})
    assert result.returncode == 1
    assert "sim_card was not among the fixtures of the tests collected" in result.stdout
    assert "--k40x-sim" in result.stdout
