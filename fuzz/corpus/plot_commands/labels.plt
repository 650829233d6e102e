SP1;PU0,0;SI0.5,1;LBHello, world!
Second lineDI0,1;SR2,3;LO5;LBupDR1,1;LO13;DT#;LBterminated#PU100,100;LBbackLBno end